# orvane_library(NAME <target> [SHARED|STATIC] [FLAT] DEPS <targets...> [PRIVATE_DEPS <targets...>])
# Builds every .cpp under the calling folder (FLAT: directly in it) into one
# library whose include root is the repository root, so headers are included
# as "common/OrvaneCommon/GlobalLogger.hpp".
function(orvane_library)
  cmake_parse_arguments(LIB "SHARED;STATIC;FLAT" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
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
    set(sources "${CMAKE_CURRENT_BINARY_DIR}/${LIB_NAME}_empty.cpp")
    file(WRITE "${sources}" "// ${LIB_NAME} has no sources yet.\n")
  endif()
  add_library(${LIB_NAME} ${kind} ${sources})
  target_include_directories(${LIB_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${LIB_NAME} PUBLIC ${LIB_DEPS} PRIVATE ${LIB_PRIVATE_DEPS})
  orvane_warnings(${LIB_NAME})
endfunction()

function(orvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 at -O3 reports std::string concatenation as overlapping memcpy
    # (a known false positive of -Wrestrict).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# orvane_test(NAME <binary> DEPS <targets...>): one GoogleTest binary from every
# .cpp under the calling folder.
function(orvane_test)
  cmake_parse_arguments(T "" "NAME" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  orvane_warnings(${T_NAME})
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
endfunction()
