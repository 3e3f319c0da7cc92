# A check that every public header of the kit compiles on its own: one
# translation unit per header, parsed only.

option(ORVANE_HEADER_CHECK "Compile every public header of the kit on its own" ${ORVANE_EXTRAS_DEFAULT})

# The standard headers are most of a check's time: their precompiled prefixes.
# A check pre-includes the largest prefix whose headers it reaches anyway
# (cmake/header-check-compile.py), so the prefixes are chosen for the kit's
# headers as they are: <memory> alone serves three headers in four.
set(ORVANE_HEADER_CHECK_PREFIXES
    "memory"
    "functional,memory"
    "string"
    "nlohmann/json.hpp,optional,string"
    "nlohmann/json_fwd.hpp,optional"
    "cstdint,filesystem,functional,memory,optional,string,variant,vector"
    "functional,memory,nlohmann/json_fwd.hpp,optional,string")

if(ORVANE_HEADER_CHECK)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The interpreter itself rather than a wrapper that picks one (pyenv's shims
  # take half a second a call), started without site packages: the launcher
  # runs once per header.
  execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE ORVANE_HEADER_CHECK_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(ORVANE_HEADER_CHECK_PREFIX_FILES)
  set(prefix_lines "")
  set(index 0)
  foreach(prefix ${ORVANE_HEADER_CHECK_PREFIXES})
    set(target orvane_header_check_prefix_${index})
    set(source "${CMAKE_CURRENT_BINARY_DIR}/header_check_prefix/${target}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// The precompiled prefix of the header check: ${prefix}\n")
    add_library(${target} OBJECT "${source}")
    string(REPLACE "," ";" headers "${prefix}")
    list(TRANSFORM headers PREPEND "<")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
    orvane_warnings(${target})
    # Where CMake writes a target's prefix header and its precompiled form.
    set(pch_header "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx")
    set(pch_file "${pch_header}${CMAKE_PCH_EXTENSION}")
    set(flags ${CMAKE_CXX_COMPILE_OPTIONS_INVALID_PCH} ${CMAKE_CXX_COMPILE_OPTIONS_USE_PCH})
    list(TRANSFORM flags REPLACE "<PCH_FILE>" "${pch_file}")
    list(TRANSFORM flags REPLACE "<PCH_HEADER>" "${pch_header}")
    list(JOIN flags "\t" flags)
    string(APPEND prefix_lines "${pch_file}\t${prefix}\t${flags}\n")
    list(APPEND ORVANE_HEADER_CHECK_PREFIX_FILES "${pch_file}")
    math(EXPR index "${index} + 1")
  endforeach()
  set(ORVANE_HEADER_CHECK_PREFIXES_FILE "${CMAKE_CURRENT_BINARY_DIR}/header_check_prefix/prefixes.txt")
  file(CONFIGURE OUTPUT "${ORVANE_HEADER_CHECK_PREFIXES_FILE}" CONTENT "${prefix_lines}")
endif()

set(ORVANE_HEADER_CHECK_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/header-check-compile.py")

# orvane_header_check(<target> <spelling> <headers...>): one translation unit
# per header (a path from <target>'s folder) that includes that header alone
# as "<spelling>/<header>", compiled with the target's include roots only.
function(orvane_header_check target spelling)
  if(NOT ORVANE_HEADER_CHECK OR NOT ARGN)
    return()
  endif()
  set(sources)
  foreach(header ${ARGN})
    set(spelled "${spelling}/${header}")
    string(MAKE_C_IDENTIFIER "${spelled}" id)
    set(source "${CMAKE_CURRENT_BINARY_DIR}/header_check/${id}.cpp")
    set(text "#include \"${spelled}\"\n")
    set(old "")
    if(EXISTS "${source}")
      file(READ "${source}" old)
    endif()
    if(NOT old STREQUAL text)
      file(WRITE "${source}" "${text}")
    endif()
    list(APPEND sources "${source}")
  endforeach()
  add_library(${target}_header_check OBJECT ${sources})
  target_link_libraries(${target}_header_check PRIVATE ${target})
  orvane_warnings(${target}_header_check)
  # Parsing is all the check needs: -fsyntax-only costs a fifth less than
  # compiling to an (empty) object file. The launcher writes the object file
  # the build waits for, and picks the precompiled prefix; a rebuilt prefix
  # checks every header again.
  target_compile_options(${target}_header_check PRIVATE -fsyntax-only)
  set_source_files_properties(${sources} PROPERTIES OBJECT_DEPENDS "${ORVANE_HEADER_CHECK_PREFIX_FILES}")
  set_target_properties(
    ${target}_header_check
    PROPERTIES CXX_COMPILER_LAUNCHER
               "${ORVANE_HEADER_CHECK_PYTHON};-S;${ORVANE_HEADER_CHECK_LAUNCHER};${ORVANE_HEADER_CHECK_PREFIXES_FILE}")
endfunction()
