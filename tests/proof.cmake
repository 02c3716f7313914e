# End-to-end tests of the vault under faults and load, and the secret-hygiene scan. Included from
# tests/CMakeLists.txt after every other test is added: the scan runs after all of them. Linux
# only: they need dbus-daemon, gnome-keyring-daemon and secret-tool.
if(WIN32)
  return()
endif()
find_program(ORV_BASH bash REQUIRED)

# The bound of one vault operation that this build's binary has (see core/), which the fault
# tests hold each run to. 25 s unless the build set another.
if(DEFINED ORV_VAULT_TIMEOUT_MS)
  set(orv_vault_bound_ms ${ORV_VAULT_TIMEOUT_MS})
else()
  set(orv_vault_bound_ms 25000)
endif()

set(orv_e2e_dir ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(orv_e2e_env "ORVLOGON=$<TARGET_FILE:orvlogon>")

add_test(NAME e2e.vault_faults
         COMMAND ${ORV_BASH} ${orv_e2e_dir}/vault_faults.sh ${orv_vault_bound_ms})
add_test(NAME e2e.vault_concurrency
         COMMAND ${ORV_BASH} ${orv_e2e_dir}/vault_concurrency.sh ${orv_vault_bound_ms})
add_test(NAME e2e.secret_hygiene
         COMMAND ${ORV_BASH} ${orv_e2e_dir}/hygiene.sh ${PROJECT_BINARY_DIR})

# Each fault case may wait out the bound a few times; the ctest limit only stops a run that hangs.
math(EXPR orv_fault_limit_s "${orv_vault_bound_ms} * 12 / 1000 + 120")
set_tests_properties(e2e.vault_faults e2e.vault_concurrency e2e.secret_hygiene PROPERTIES
  ENVIRONMENT "${orv_e2e_env}" TIMEOUT ${orv_fault_limit_s} LABELS e2e)
# 64 runs at once: alone on the machine, so that other tests neither slow it nor are slowed.
set_tests_properties(e2e.vault_concurrency PROPERTIES RUN_SERIAL TRUE)

# The scan is the cleanup of a fixture that every other test of this folder requires, so that
# ctest runs it after them, also when only some of them are chosen.
set_tests_properties(e2e.secret_hygiene PROPERTIES FIXTURES_CLEANUP orv_secrets)
get_property(orv_all_tests DIRECTORY PROPERTY TESTS)
foreach(orv_test IN LISTS orv_all_tests)
  if(NOT orv_test STREQUAL "e2e.secret_hygiene")
    set_property(TEST ${orv_test} APPEND PROPERTY FIXTURES_REQUIRED orv_secrets)
  endif()
endforeach()
