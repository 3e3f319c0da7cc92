# The plain build in build/, shared by scripts/test and scripts/demo, which
# source this file: its configure flags, in this one place, and its configure
# step, skipped when build/ is already configured with exactly those flags.
# Both scripts thus build the same objects: what one built, the other reuses.
#
# The plain build goes without debug information, a tenth of its compile
# time: a failing test says what failed, and the sanitizer build's reports
# give the files and lines of a crash. It links with lld (as the sanitizer
# build does), three times as fast as ld on the sanitizer build's libraries.
# It compiles every public header on its own (the header check) and builds
# the benchmarks; a target asked for alone (scripts/demo's host) builds
# without them.

plain_build_dir=build
# release_flags suit any C++ project (scripts/test configures the install
# check's with them); the kit compiles C as well, and its build adds
# release_c_flags.
release_flags=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG")
release_c_flags=(-DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG")
link_flags=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
            -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)

# plain_build_cached NAME DEFAULT: the value of NAME in the plain build's
# CMake cache, or DEFAULT when it has none.
plain_build_cached() {
  local line
  line="$(grep -m1 "^$1:" "$plain_build_dir/CMakeCache.txt" 2>/dev/null)" || line=""
  if [ -n "$line" ]; then echo "${line#*=}"; else echo "$2"; fi
}

# configure_plain_build WERROR: configures build/ (run from the tree's root)
# with the plain build's flags and ORVANE_WERROR=WERROR (ON or OFF), unless
# its cache already holds every one of them and Ninja's files are there. A
# build whose cache matches needs no explicit configure: Ninja re-runs CMake
# itself when a CMakeLists.txt, a globbed folder or the cache changes.
configure_plain_build() {
  local flags=("${release_flags[@]}" "${release_c_flags[@]}" "${link_flags[@]}" -DORVANE_SANITIZE=OFF
               -DORVANE_HEADER_CHECK=ON -DORVANE_BUILD_BENCH=ON -DORVANE_WERROR="$1")
  if plain_build_matches "${flags[@]}"; then return 0; fi
  cmake -S . -B "$plain_build_dir" -G Ninja "${flags[@]}" >/dev/null
}

# plain_build_matches FLAG...: whether build/ is configured by Ninja from this
# tree with every -DNAME=VALUE given (the value alone compared, not the type).
plain_build_matches() {
  local cache="$plain_build_dir/CMakeCache.txt"
  [ -f "$cache" ] && [ -f "$plain_build_dir/build.ninja" ] || return 1
  local -A cached=()
  local line key
  while IFS= read -r line; do
    case "$line" in '' | '#'* | '//'*) continue ;; esac
    key="${line%%=*}"
    cached["${key%%:*}"]="${line#*=}"
  done <"$cache"
  [ "${cached[CMAKE_GENERATOR]-}" = Ninja ] && [ "${cached[CMAKE_HOME_DIRECTORY]-}" = "$(pwd -P)" ] || return 1
  local flag name
  for flag in "$@"; do
    flag="${flag#-D}"
    name="${flag%%=*}"
    [ "${cached["${name%%:*}"]-}" = "${flag#*=}" ] || return 1
  done
}
