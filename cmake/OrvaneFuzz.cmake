# The libFuzzer harnesses of a fuzz build (ORVANE_FUZZ).
#
# Every harness is listed, one line each, in <build>/fuzz/harnesses.tsv:
# name, binary, seed corpus folder, largest input in bytes (tab-separated).
# scripts/fuzz reads that list to build and run them.
set(ORVANE_FUZZ_MANIFEST "${PROJECT_BINARY_DIR}/fuzz/harnesses.tsv")
file(WRITE "${ORVANE_FUZZ_MANIFEST}" "")

# orvane_fuzzer(NAME <name> [MAX_LEN <bytes>] DEPS <targets...>): the harness
# <name>Fuzz, built from <name>Fuzz.cpp in the calling folder (it defines
# LLVMFuzzerTestOneInput) and linked with libFuzzer's main. Its seed corpus
# is corpus/<name>/ beside it; inputs are at most MAX_LEN bytes (64 KiB by
# default).
function(orvane_fuzzer)
  cmake_parse_arguments(F "" "NAME;MAX_LEN" "DEPS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 65536)
  endif()
  set(target ${F_NAME}Fuzz)
  set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME}")
  if(NOT IS_DIRECTORY "${corpus}")
    message(FATAL_ERROR "orvane_fuzzer(${F_NAME}): no seed corpus in ${corpus}")
  endif()
  add_executable(${target} "${CMAKE_CURRENT_SOURCE_DIR}/${target}.cpp")
  target_link_libraries(${target} PRIVATE ${F_DEPS})
  orvane_fuzz_coverage(${target})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  orvane_warnings(${target})
  file(APPEND "${ORVANE_FUZZ_MANIFEST}" "${F_NAME}\t${CMAKE_CURRENT_BINARY_DIR}/${target}\t${corpus}\t${F_MAX_LEN}\n")
endfunction()
