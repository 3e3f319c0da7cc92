# A check that every public header compiles on its own: one translation unit
# per header, parsed only.

option(ORVANE_HEADER_CHECK "Compile every public header of the kit on its own" ${ORVANE_EXTRAS_DEFAULT})
set(ORVANE_HEADER_CHECK_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/header-check-compile.sh")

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
  # the build waits for.
  target_compile_options(${target}_header_check PRIVATE -fsyntax-only)
  set_target_properties(${target}_header_check PROPERTIES CXX_COMPILER_LAUNCHER
                                                          "sh;${ORVANE_HEADER_CHECK_LAUNCHER}")
endfunction()
