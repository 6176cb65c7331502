# quenvaro_module(<name> [INTERFACE] SOURCES <files>... [PUBLIC <modules>...]
#                 [PRIVATE <modules>...])
# One module of src/: a static library of its sources whose only include
# root is the module's own include/ (so code that does not link a module
# cannot reach its headers), linking PUBLIC what its headers use, PRIVATE
# what only its sources do, and quenvaro_options (warnings, sanitizers)
# PRIVATE, as every target does. INTERFACE: a header-only module, its
# PUBLIC modules passed on. Whatever else a module needs (a generated
# definition, AUTOMOC, a package found) follows the call in its CMakeLists.
function(quenvaro_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INTERFACE" "" "SOURCES;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quenvaro_module(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_INTERFACE)
    add_library(${name} INTERFACE ${arg_SOURCES})
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC})
    return()
  endif()
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE} quenvaro_options)
endfunction()
