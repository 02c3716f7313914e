# Version resources of the Windows build: every file of the folder says what it is and which
# release it belongs to (Properties > Details in Explorer).

set(ORV_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

# orv_version_resource(TARGET DESCRIPTION): adds a version resource to TARGET, an executable or a
# DLL, describing it with DESCRIPTION.
function(orv_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(ORV_RC_FILETYPE VFT_APP)
    set(ORV_RC_FILE ${target}.exe)
  else()
    set(ORV_RC_FILETYPE VFT_DLL)
    set(ORV_RC_FILE ${target}.dll)
  endif()
  set(ORV_RC_NAME ${target})
  set(ORV_RC_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${ORV_VERSION_RC_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# orv_application_manifest(TARGET): embeds cmake/application.manifest.in in the executable TARGET:
# it runs with the rights of the user who starts it (no elevation prompt), on the Windows versions
# the manifest names.
function(orv_application_manifest target)
  set(ORV_MANIFEST_NAME ${target})
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/application.manifest.in ${manifest} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  # 1 is the manifest a process is created with, 24 the resource type of manifests.
  file(WRITE ${rc} "1 24 \"${manifest}\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
  target_sources(${target} PRIVATE ${rc})
endfunction()
