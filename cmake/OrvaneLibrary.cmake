include(GNUInstallDirs)

# The install layout, which the build tree mirrors: libraries in
# <build>/<libdir>, the bundles that libraries ship in
# <build>/<datadir>/orvane/Bundles/<library>. The kit finds its bundles from
# the file of the Platform library through ORVANE_BUNDLES_FROM_LIBDIR, so the
# same relative path serves the build tree and an installed prefix.
set(ORVANE_BUNDLES_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/orvane/Bundles")
file(RELATIVE_PATH ORVANE_BUNDLES_FROM_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/orvane/Bundles")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ORVANE_BUILD_LIBDIR "${PROJECT_BINARY_DIR}/lib")
else()
  set(ORVANE_BUILD_LIBDIR "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}")
endif()
cmake_path(ABSOLUTE_PATH ORVANE_BUNDLES_FROM_LIBDIR BASE_DIRECTORY "${ORVANE_BUILD_LIBDIR}" NORMALIZE
           OUTPUT_VARIABLE ORVANE_BUILD_BUNDLES_DIR)
set(ORVANE_PACKAGE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/OrvaneKit")

# orvane_library(NAME <target> [SHARED|STATIC] [FLAT] [INCLUDE_ROOT <dir>]
#                [HEADER_PATH <spelling>] [NO_INSTALL] DEPS <targets...> [PRIVATE_DEPS <targets...>])
# Builds every .cpp under the calling folder (FLAT: directly in it) into one
# library. The library publishes one include root, by default the parent of
# its folder, so its headers are included as "OrvaneCommon/GlobalLogger.hpp"
# and nothing outside its folder is reachable through it.
# The library is installed into the OrvaneKit package with its headers
# (FLAT: those directly in the folder) under include/<spelling>, by default
# the folder's path from the include root; a library whose INCLUDE_ROOT is a
# folder of links names its HEADER_PATH. A "resources" folder beside the
# sources is the library's bundle: copied into the build tree's bundles
# folder at configure time and installed into the prefix's. NO_INSTALL keeps a
# library of the build's own (test support) out of the package.
# Every header is also compiled on its own (orvane_header_check).
function(orvane_library)
  cmake_parse_arguments(LIB "SHARED;STATIC;FLAT;NO_INSTALL" "NAME;INCLUDE_ROOT;HEADER_PATH" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(LIB_FLAT)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(LIB_STATIC)
    set(kind STATIC)
  else()
    set(kind SHARED)
  endif()
  if(NOT sources)
    # A deliverable that has no code yet is still built, as an empty library.
    # Written once: a configure run that rewrote it would rebuild the
    # library and relink everything that links it.
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${LIB_NAME}_empty.cpp")
    file(CONFIGURE OUTPUT "${sources}" CONTENT "// ${LIB_NAME} has no sources yet.\n")
  endif()
  if(NOT LIB_INCLUDE_ROOT)
    get_filename_component(LIB_INCLUDE_ROOT "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  endif()
  add_library(${LIB_NAME} ${kind} ${sources})
  orvane_unity_batches(${LIB_NAME})
  orvane_fuzz_coverage(${LIB_NAME})
  target_include_directories(${LIB_NAME} PUBLIC $<BUILD_INTERFACE:${LIB_INCLUDE_ROOT}>
                                                $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${LIB_NAME} PUBLIC ${LIB_DEPS} PRIVATE ${LIB_PRIVATE_DEPS})
  # The headers are C++20: a program that links the library, in the build
  # tree or from the installed package, compiles as C++20 without setting
  # the standard itself.
  target_compile_features(${LIB_NAME} PUBLIC cxx_std_20)
  orvane_warnings(${LIB_NAME})
  # Installed binaries name no folder of the machine that built them: source
  # and build paths in debug information and __FILE__ are made relative.
  target_compile_options(${LIB_NAME} PRIVATE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE build_in_source)
  if(NOT build_in_source)
    get_filename_component(build_name "${PROJECT_BINARY_DIR}" NAME)
    target_compile_options(${LIB_NAME} PRIVATE "-ffile-prefix-map=${PROJECT_BINARY_DIR}=./${build_name}")
  endif()
  # The kit's libraries sit together, in the build tree as in the prefix.
  set_target_properties(${LIB_NAME} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${ORVANE_BUILD_LIBDIR}"
                                               INSTALL_RPATH "$ORIGIN")

  if(NOT LIB_HEADER_PATH)
    file(RELATIVE_PATH LIB_HEADER_PATH "${LIB_INCLUDE_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(LIB_FLAT)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*.hpp")
  else()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
         "${CMAKE_CURRENT_SOURCE_DIR}/*.hpp")
  endif()
  orvane_header_check(${LIB_NAME} "${LIB_HEADER_PATH}" ${headers})
  if(LIB_NO_INSTALL)
    return()
  endif()

  install(TARGETS ${LIB_NAME} EXPORT OrvaneKitTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(header ${headers})
    get_filename_component(folder "${header}" DIRECTORY)
    install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/${header}"
            DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${LIB_HEADER_PATH}/${folder}")
  endforeach()

  if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/resources")
    orvane_bundle_resources(${LIB_NAME} "${CMAKE_CURRENT_SOURCE_DIR}/resources")
  endif()
endfunction()

# orvane_bundle_resources(<bundle> <folder>): the files of <folder> are the
# resources of bundle <bundle>, in the build tree and in the prefix.
function(orvane_bundle_resources bundle folder)
  set(copy "${ORVANE_BUILD_BUNDLES_DIR}/${bundle}")
  file(REMOVE_RECURSE "${copy}") # no resource outlives its source
  file(GLOB_RECURSE resources CONFIGURE_DEPENDS RELATIVE "${folder}" "${folder}/*")
  foreach(resource ${resources})
    configure_file("${folder}/${resource}" "${copy}/${resource}" COPYONLY)
  endforeach()
  install(DIRECTORY "${folder}/" DESTINATION "${ORVANE_BUNDLES_INSTALL_DIR}/${bundle}")
endfunction()

# orvane_include_root(<root> <spelling> <sources...>): makes <root>/<spelling>
# a folder of links to <sources...> (files, or one folder linked as a whole),
# so that a target publishing <root> reaches those headers under <spelling>
# and nothing else of the folder that holds them.
function(orvane_include_root root spelling)
  file(REMOVE_RECURSE "${root}")
  get_filename_component(parent "${root}/${spelling}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  list(LENGTH ARGN count)
  if(count EQUAL 1 AND IS_DIRECTORY "${ARGN}")
    file(CREATE_LINK "${ARGN}" "${root}/${spelling}" SYMBOLIC)
  else()
    file(MAKE_DIRECTORY "${root}/${spelling}")
    foreach(source ${ARGN})
      get_filename_component(name "${source}" NAME)
      file(CREATE_LINK "${source}" "${root}/${spelling}/${name}" SYMBOLIC)
    endforeach()
  endif()
endfunction()

# orvane_unity_batches(<target>): the target's sources build in unity batches,
# 24 sources to a translation unit, which parses the standard library, the
# JSON library and the kit's headers once per batch instead of once per
# source (most of a source's compile time). Sources keep their file-local
# helpers in anonymous namespaces; those must not share a name with a helper
# of another source of the target. The one name every logging source shares,
# kLogSource (its own path, see tests/common/LogSourceTest.cpp), is renamed per
# source in the batches, so each source still writes its own path.
function(orvane_unity_batches target)
  set(before [=[
#define ORVANE_UNITY_PASTE_(a, b) a##b
#define ORVANE_UNITY_PASTE(a, b) ORVANE_UNITY_PASTE_(a, b)
#define kLogSource ORVANE_UNITY_PASTE(kLogSource_, ORVANE_UNITY_ID)]=])
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 24
                                             UNITY_BUILD_UNIQUE_ID ORVANE_UNITY_ID
                                             UNITY_BUILD_CODE_BEFORE_INCLUDE "${before}"
                                             UNITY_BUILD_CODE_AFTER_INCLUDE "#undef kLogSource")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a batch every source is an included file, and g++ then warns of a
    # class that holds a type of its source's anonymous namespace, as it would
    # in a header. Headers are checked on their own (orvane_header_check).
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# orvane_fuzz_coverage(<target>): in a fuzz build (ORVANE_FUZZ), the target's
# code carries libFuzzer's coverage hooks, which guide the harnesses through
# it. The tests' own code goes without them. The hooks' table of instrumented
# addresses is left out: libFuzzer only prints from it (new functions,
# -print_coverage), while it was two fifths of the libraries' relocations,
# which every test process of the sanitizer build paid for at start.
function(orvane_fuzz_coverage target)
  if(ORVANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-coverage=pc-table)
  endif()
endfunction()

# -Wall -Wextra always; -Werror with ORVANE_WERROR.
function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 at -O3 reports std::string concatenation as overlapping memcpy
    # (a known false positive of -Wrestrict).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# orvane_test(NAME <binary> DEPS <targets...> [TIMEOUT <seconds>]): one
# GoogleTest binary from every .cpp under the calling folder. TIMEOUT, for
# binaries whose tests run many processes or sync thousands of rows, replaces
# ctest's --timeout for each of its tests: a test finishes within a third of
# it on a loaded machine, sanitizers included.
function(orvane_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  orvane_warnings(${T_NAME})
  # Under the sanitizers everything builds without optimisation (the top
  # CMakeLists.txt); a fuzz build alone keeps the kit at -O1 for the
  # harnesses, and its tests build without. In the plain build the tests'
  # code builds at -O1, which still reports the warnings optimisation finds
  # (uninitialised reads, overflows) at a sixth less than -O2; the kit itself
  # keeps its build type's level.
  if(ORVANE_SANITIZE OR ORVANE_FUZZ)
    target_compile_options(${T_NAME} PRIVATE -O0)
  elseif(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${T_NAME} PRIVATE -O1)
  endif()
  # A test binary's sources build as one unity batch: each test source
  # re-parsed GoogleTest, the JSON library and the kit's headers, most of its
  # compile time. Each source wraps everything after its includes in
  # `namespace ORVANE_UNITY_ID { ... }`, a name unique to the source, so that
  # helpers of the same name in two sources of a batch neither clash nor
  # overload each other (scripts/test checks that every source does). A
  # source that must not be wrapped (one that prints its own types' names) is
  # left out of the batch with SKIP_UNITY_BUILD_INCLUSION.
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0 UNITY_BUILD_UNIQUE_ID ORVANE_UNITY_ID)
  if(T_TIMEOUT)
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
