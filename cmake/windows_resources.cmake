# vantelo_windows_resources(<target> <name> <description> <icon file>)
# Gives a Windows executable our icon (resource 1, which the tray adapter loads), version
# information and a manifest that declares no DPI awareness.
function(vantelo_windows_resources target name description icon)
  if(NOT WIN32)
    return()
  endif()
  set(VANTELO_RES_NAME "${name}")
  set(VANTELO_RES_DESCRIPTION "${description}")
  set(VANTELO_RES_ICON "${icon}")
  set(VANTELO_RES_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  set(resources ${PROJECT_SOURCE_DIR}/platform/win32/resources)
  configure_file(${resources}/app.manifest.in ${VANTELO_RES_MANIFEST} @ONLY)
  configure_file(${resources}/app.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # windres reads the icon and the manifest when it compiles the script.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${icon};${VANTELO_RES_MANIFEST}")
endfunction()
