# GoogleTest for the unit tests, on both builds.
#
# Natively the Debian package's libraries are found. A cross build for Windows cannot link those,
# so it builds GoogleTest from the sources that Debian's googletest package installs, with the same
# toolchain and runtime flags as the command. Either way the targets are GTest::gtest,
# GTest::gtest_main, GTest::gmock and GTest::gmock_main.
#
# orv_gtest_discover(TARGET) registers a test binary's tests with CTest. In a cross build the
# binary runs once, as one CTest test, through CMAKE_CROSSCOMPILING_EMULATOR (Wine, in the prefix
# the test script made).

if(CMAKE_CROSSCOMPILING)
  set(ORV_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources that the cross build compiles (Debian package googletest)")
  if(NOT EXISTS ${ORV_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${ORV_GTEST_SOURCE_DIR}: "
                        "install the Debian package googletest, or set ORV_GTEST_SOURCE_DIR.")
  endif()
  # Linked statically into the test binary, with the runtime the rest of the build uses.
  set(BUILD_SHARED_LIBS OFF)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${ORV_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

include(GoogleTest)

function(orv_gtest_discover target)
  if(CMAKE_CROSSCOMPILING)
    # Under Wine every start of the binary costs seconds: one run holds every test. It runs in
    # the prefix the Wine scripts share, and takes their lock: a script that stops the prefix's
    # wineserver while it runs would end it early with exit code 0, its failures unreported.
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600 RESOURCE_LOCK orv_wine)
  else()
    gtest_discover_tests(${target})
  endif()
endfunction()
