# Where a built program finds the project's shared library: in the build folder, beside it; once
# installed, in the library folder, relative to itself ($ORIGIN), so that the tree can be moved.
#
# The two differ, and ninja cannot relink at install time, so the installed copy is edited in
# place. CMake's own in-place edit reserves room in the build copy with trailing ":" separators,
# that is with empty entries, and the loader searches an empty entry as the current directory:
# any libgcc_s.so.1 in the folder a user runs the build tree's command from would be loaded. Here
# the room is reserved with "./" steps instead, which name the program's own folder again, and the
# installed copy is rewritten by the install step below.
#
# A distribution that installs into the system's own folders (Debian's /usr) turns
# ORV_INSTALL_RUNPATH off: the loader searches the library folder there already, so the installed
# copy carries no RUNPATH at all. The build folder's copy keeps its own either way.
option(ORV_INSTALL_RUNPATH
       "Installed programs find the library relative to themselves ($ORIGIN), so that the tree can be moved"
       ON)
function(orv_runpath target destination)
  file(RELATIVE_PATH lib_from_bin "${CMAKE_INSTALL_FULL_${destination}}"
       "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(installed "$ORIGIN/${lib_from_bin}")
  set(built "$ORIGIN")
  string(LENGTH "${installed}" wanted)
  string(LENGTH "${built}" have)
  while(have LESS wanted)
    string(APPEND built "/.")
    math(EXPR have "${have} + 2")
  endwhile()
  set_target_properties(${target} PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${built}")
  set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${destination}}/$<TARGET_FILE_NAME:${target}>")
  if(ORV_INSTALL_RUNPATH)
    install(CODE "file(RPATH_CHANGE FILE \"${file}\" OLD_RPATH \"${built}\" NEW_RPATH \"${installed}\")"
            COMPONENT runtime)
  else()
    install(CODE "file(RPATH_REMOVE FILE \"${file}\")" COMPONENT runtime)
  endif()
endfunction()
