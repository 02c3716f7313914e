# What an install adds around the command on Linux, and how it is taken out again. Included from
# the top CMakeLists.txt.
if(NOT WIN32)
  # The completion of the command's forms and options, where bash-completion loads it on demand.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvlogon.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvlogon
          COMPONENT runtime)
endif()

# `cmake --build BUILD --target uninstall` removes every file that the last `cmake --install` of
# this build folder wrote, as install_manifest.txt lists them; an install made with DESTDIR is
# removed with the same DESTDIR. Folders are left; so are files the install did not write.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the files of the last install"
  VERBATIM)
