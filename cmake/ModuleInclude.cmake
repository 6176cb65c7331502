# quenvaro_module_include(<target>): whoever links <target> includes its
# headers as "<module>/<header>.h", <module> being the name of its source
# directory, and reaches no other module's headers through it. The include
# root is a directory of the build tree that holds a single link, to this
# module's sources; with src/ as the root, any module could include every
# other one's headers without linking it, and nothing would say so.
function(quenvaro_module_include target)
  get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/module-include/${module})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${module} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
