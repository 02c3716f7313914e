# What the install puts in place of the core library, for the command and for the suite's
# programs that build against it: the library (with its import library on Windows), the headers
# of include/orvcore, a CMake package (find_package(orvcore) gives orvcore::orvcore) and, on
# Linux, orvcore.pc for pkg-config. Included from core/CMakeLists.txt.
include(CMakePackageConfigHelpers)

set(ORVCORE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvcore)

install(TARGETS orvcore EXPORT orvcoreTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${ORVCORE_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvcore
        COMPONENT dev)

install(EXPORT orvcoreTargets NAMESPACE orvcore:: FILE orvcoreTargets.cmake
        DESTINATION ${ORVCORE_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/orvcoreConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/orvcoreConfig.cmake INSTALL_DESTINATION ${ORVCORE_CMAKE_DIR})
# A program built against 1.x runs with any later 1.x: the SONAME changes with the major version.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/orvcoreConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvcoreConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/orvcoreConfigVersion.cmake
        DESTINATION ${ORVCORE_CMAKE_DIR} COMPONENT dev)

if(NOT WIN32)
  # The .pc file names its folders relative to where it lies, so that a tree installed with
  # DESTDIR or moved elsewhere builds against itself. Installed for /usr it names /usr plainly:
  # pkg-config leaves out -I/usr/include and -L of the system's library folder only when they are
  # written so.
  set(ORVCORE_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(ORVCORE_PC_PREFIX "/usr")
  else()
    file(RELATIVE_PATH pc_to_prefix "${CMAKE_INSTALL_PREFIX}/${ORVCORE_PC_DIR}"
         "${CMAKE_INSTALL_PREFIX}")
    string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
    set(ORVCORE_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  endif()
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/orvcore.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvcore.pc
                 @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvcore.pc DESTINATION ${ORVCORE_PC_DIR}
          COMPONENT dev)
endif()
