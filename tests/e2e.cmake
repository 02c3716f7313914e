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
  # The policy file is fixed when the library is built and read by every run of the command, so
  # nothing else may run while that test has it in place.
  set_tests_properties(e2e.policy PROPERTIES RUN_SERIAL TRUE)

  # The password-store vault, each script in a private GnuPG home and store of its own, with no
  # session bus. The test tool logonread reads back through the library what the command stored.
  # They need gpg, gpg-agent (gnupg), pass and git.
  add_executable(logonread ${e2e_dir}/logonread.cpp)
  target_link_libraries(logonread PRIVATE orvcore)
  set_target_properties(logonread PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  orv_warnings(logonread)
  set(password_store_env "ORVLOGON=$<TARGET_FILE:orvlogon>;LOGONREAD=$<TARGET_FILE:logonread>;ORV_BUILD_DIR=${PROJECT_BINARY_DIR};ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
  foreach(name password_store password_store_policy)
    add_test(NAME e2e.${name} COMMAND bash ${e2e_dir}/${name}_e2e.sh)
    set_tests_properties(e2e.${name} PROPERTIES
      ENVIRONMENT "${password_store_env}" SKIP_RETURN_CODE 77 LABELS e2e)
  endforeach()
  set_tests_properties(e2e.password_store_policy PROPERTIES RUN_SERIAL TRUE)
  # Under faults and load: each run is held to the bound of one vault operation of this build.
  foreach(name password_store_faults password_store_concurrency)
    add_test(NAME e2e.${name} COMMAND bash ${e2e_dir}/${name}.sh ${ORV_VAULT_TIMEOUT_MS})
    set_tests_properties(e2e.${name} PROPERTIES
      ENVIRONMENT "${password_store_env}" LABELS e2e)
  endforeach()
  math(EXPR password_store_limit_s "${ORV_VAULT_TIMEOUT_MS} * 12 / 1000 + 120")
  set_tests_properties(e2e.password_store_faults PROPERTIES TIMEOUT ${password_store_limit_s})
  set_tests_properties(e2e.password_store_concurrency PROPERTIES RUN_SERIAL TRUE)
endif()
