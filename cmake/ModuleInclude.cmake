# quenvaro_module_include(<target> [<path>]): whoever links <target> includes
# its headers as "<path>/<header>.h", <path> being the name of its source
# directory unless given (a layer of a module: "sim/core"), and reaches no
# other module's headers through it. The include root is a directory of the
# build tree that holds a single link, to this module's sources; with src/
# as the root, any module could include every other one's headers without
# linking it, and nothing would say so.
function(quenvaro_module_include target)
  get_filename_component(path ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(ARGC GREATER 1)
    set(path ${ARGV1})
  endif()
  string(REPLACE "/" "-" root_name ${path})
  set(root ${PROJECT_BINARY_DIR}/module-include/${root_name})
  get_filename_component(link_parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${path} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
