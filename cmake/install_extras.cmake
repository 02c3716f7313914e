# What an install adds around the command on Linux, and how it is taken out again. Included from
# the top CMakeLists.txt.
if(NOT WIN32)
  # The completions of the command's forms and options: where bash-completion loads them on
  # demand, in zsh's folder of functions for the site (Debian's package puts it in
  # vendor-completions) and where fish looks for those of packages.
  set(ORV_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions CACHE STRING
      "Where the zsh completion _orvlogon is installed")
  set(ORV_FISH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d CACHE STRING
      "Where the fish completion orvlogon.fish is installed")
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvlogon.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvlogon
          COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvlogon.zsh-completion
          DESTINATION ${ORV_ZSH_COMPLETION_DIR} RENAME _orvlogon COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvlogon.fish
          DESTINATION ${ORV_FISH_COMPLETION_DIR} COMPONENT runtime)
endif()

# `cmake --build BUILD --target uninstall` removes every file that the last `cmake --install` of
# this build folder wrote, as install_manifest.txt lists them; an install made with DESTDIR is
# removed with the same DESTDIR. Folders are left; so are files the install did not write.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the files of the last install"
  VERBATIM)
