# The provider listing's and the Wine hive's part of the unit tests. Included from tests/CMakeLists.txt, which builds the one test binary:
#   ORV_PROVIDER_TEST_SOURCES  test sources and the in-memory registry they run against
#   ORV_PROVIDER_TEST_LIBS     what those sources link
# The binary must not link orvregistry: the registry double is the registry's backend there.

set(ORV_PROVIDER_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/registry_double.cpp
  ${CMAKE_CURRENT_LIST_DIR}/network_providers_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wine_hive_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8_test.cpp)

# Where the hive tests find their fixture files.
add_library(orv_provider_test_support INTERFACE)
target_include_directories(orv_provider_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(orv_provider_test_support INTERFACE
  ORV_HIVE_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures/hive")

set(ORV_PROVIDER_TEST_LIBS orvproviders orvwinehive orv_provider_test_support)

# The committed table of key-name case against its generator and its sources (a shell test: not
# in the Windows build, whose tests run under Wine).
if(NOT WIN32)
  add_test(NAME hive.key_case_table
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/key_case_table_check.sh ${PROJECT_SOURCE_DIR})
endif()

# The registry of Linux itself, over hives in prefixes of the tests' own: a binary of its own,
# since the unit-test binary's registry is the double.
if(NOT WIN32)
  add_executable(registry_wine_hive_tests ${CMAKE_CURRENT_LIST_DIR}/registry_wine_hive_test.cpp)
  target_link_libraries(registry_wine_hive_tests PRIVATE orvregistry orvwinehive orvproviders_headers
                                                         GTest::gtest_main)
  orv_warnings(registry_wine_hive_tests)
  orv_gtest_discover(registry_wine_hive_tests)
endif()
