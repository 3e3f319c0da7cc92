# orvane_library(NAME <target> [SHARED|STATIC] [FLAT] [INCLUDE_ROOT <dir>]
#                DEPS <targets...> [PRIVATE_DEPS <targets...>])
# Builds every .cpp under the calling folder (FLAT: directly in it) into one
# library. The library publishes one include root, by default the parent of
# its folder, so its headers are included as "OrvaneCommon/GlobalLogger.hpp"
# and nothing outside its folder is reachable through it.
function(orvane_library)
  cmake_parse_arguments(LIB "SHARED;STATIC;FLAT" "NAME;INCLUDE_ROOT" "DEPS;PRIVATE_DEPS" ${ARGN})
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
  if(NOT LIB_INCLUDE_ROOT)
    get_filename_component(LIB_INCLUDE_ROOT "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  endif()
  add_library(${LIB_NAME} ${kind} ${sources})
  target_include_directories(${LIB_NAME} PUBLIC ${LIB_INCLUDE_ROOT})
  target_link_libraries(${LIB_NAME} PUBLIC ${LIB_DEPS} PRIVATE ${LIB_PRIVATE_DEPS})
  orvane_warnings(${LIB_NAME})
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

# orvane_test(NAME <binary> DEPS <targets...>): one GoogleTest binary from every
# .cpp under the calling folder.
function(orvane_test)
  cmake_parse_arguments(T "" "NAME" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  orvane_warnings(${T_NAME})
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
endfunction()
