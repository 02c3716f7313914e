# End-to-end tests of the built command against a real Secret Service, each in a private
# D-Bus session and keyring that the script starts itself. Included from tests/CMakeLists.txt.
# They need dbus-daemon (dbus), gnome-keyring-daemon (gnome-keyring) and secret-tool
# (libsecret-tools).
if(NOT WIN32)
  set(e2e_dir ${CMAKE_CURRENT_LIST_DIR}/e2e)
  foreach(name usage vault no_vault policy)
    add_test(NAME e2e.${name} COMMAND bash ${e2e_dir}/${name}_e2e.sh)
    set_tests_properties(e2e.${name} PROPERTIES
      ENVIRONMENT "ORVLOGON=$<TARGET_FILE:orvlogon>;ORV_BUILD_DIR=${PROJECT_BINARY_DIR};ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>"
      SKIP_RETURN_CODE 77
      LABELS e2e)
  endforeach()
  # Overlapping runs, and a vault that refuses or delays one call: each script is given the
  # build's bound of one vault operation.
  foreach(name vault_overlap vault_truth)
    add_test(NAME e2e.${name} COMMAND bash ${e2e_dir}/${name}.sh ${ORV_VAULT_TIMEOUT_MS})
    set_tests_properties(e2e.${name} PROPERTIES
      ENVIRONMENT "ORVLOGON=$<TARGET_FILE:orvlogon>"
      TIMEOUT 900
      LABELS e2e)
  endforeach()
  # 100 runs at once: alone on the machine, so that other tests neither slow it nor are slowed.
  set_tests_properties(e2e.vault_overlap PROPERTIES RUN_SERIAL TRUE)
  # The policy file is fixed when the library is built and read by every run of the command, so
  # nothing else may run while that test has it in place.
  set_tests_properties(e2e.policy PROPERTIES RUN_SERIAL TRUE)
endif()
