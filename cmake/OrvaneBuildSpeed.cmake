# Build-time helpers: precompiled headers for the heavy shared headers, and a
# check that every public header compiles on its own (precompiled headers would
# hide a missing include).

option(ORVANE_PCH "Precompile the heavy shared headers (JSON, GoogleTest/GoogleMock)" ON)
option(ORVANE_HEADER_CHECK "Compile every public header of the kit on its own" ON)

# orvane_precompile(<target> <headers...>): precompiles <headers...> (system
# spellings such as <nlohmann/json.hpp>) for <target>.
function(orvane_precompile target)
  if(ORVANE_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# orvane_header_check(<target> [FLAT]): one translation unit per header of
# <target>'s folder (FLAT: directly in it) that includes that header alone,
# compiled with the target's include roots and without precompiled headers.
function(orvane_header_check target)
  cmake_parse_arguments(CHECK "FLAT" "" "" ${ARGN})
  if(NOT ORVANE_HEADER_CHECK)
    return()
  endif()
  get_target_property(folder ${target} SOURCE_DIR)
  if(CHECK_FLAT)
    file(GLOB headers CONFIGURE_DEPENDS "${folder}/*.hpp")
  else()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${folder}/*.hpp")
  endif()
  if(NOT headers)
    return()
  endif()
  set(sources)
  foreach(header ${headers})
    # The spelling a user writes: the header's path from the include root,
    # which for the platform targets is a folder of links.
    file(RELATIVE_PATH spelled "${folder}" "${header}")
    get_filename_component(leaf "${folder}" NAME)
    if(target STREQUAL "Platform")
      set(spelled "platform/${spelled}")
    elseif(target STREQUAL "PlatformSim")
      set(spelled "platform/sim/${spelled}")
    elseif(target STREQUAL "PlatformLinux")
      set(spelled "platform/linux/${spelled}")
    else()
      set(spelled "${leaf}/${spelled}")
    endif()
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
  set_target_properties(${target}_header_check PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
endfunction()
