# The end-to-end tests again, against the command as its users install it: a build for /usr with
# Debian's multiarch libdir, this build installed for /opt/orvane, and the /usr tree moved to
# another folder after installing. Each is installed with DESTDIR into this build's
# installed/ folder by the setup test; nothing is written to the machine's own /usr or /opt.
# Included from tests/CMakeLists.txt after e2e.cmake, whose orv_e2e_test registers them.
if(NOT WIN32)
  set(orv_installed ${PROJECT_BINARY_DIR}/installed)
  add_test(NAME installed.setup
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/install_trees.sh
                   ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${orv_installed})
  set_tests_properties(installed.setup PROPERTIES FIXTURES_SETUP orv_installed TIMEOUT 1200
                                                  LABELS e2e)

  # tree | its command | the policy file its library reads | the folder that file lies in
  set(orv_trees
    "usr|${orv_installed}/usr/usr/bin/orvlogon|${orv_installed}/usr-etc/orvane/policy.conf|${orv_installed}"
    "opt|${orv_installed}/opt/opt/orvane/bin/orvlogon|$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>|${PROJECT_BINARY_DIR}"
    "moved|${orv_installed}/moved/elsewhere/orvane-moved/bin/orvlogon|${orv_installed}/usr-etc/orvane/policy.conf|${orv_installed}")
  # A source install and its uninstall. Both rewrite this build's install manifest, so nothing
  # else runs beside it; it runs after the trees are installed.
  orv_e2e_test(installed.uninstall uninstall_e2e.sh ARGS ${PROJECT_BINARY_DIR}
               FIXTURES orv_installed SERIAL)
  # The completion of the command's forms, from the source tree.
  orv_e2e_test(installed.completion completion_e2e.sh)

  foreach(row IN LISTS orv_trees)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 tree)
    list(GET row 1 bin)
    list(GET row 2 policy)
    list(GET row 3 policy_dir)
    set(env "ORVLOGON=${bin}" "ORV_BUILD_DIR=${policy_dir}" "ORV_POLICY_FILE=${policy}")
    foreach(name installed usage no_vault)
      orv_e2e_test(installed.${tree}.${name} ${name}_e2e.sh ENV ${env} FIXTURES orv_installed)
    endforeach()
    # Set, read back (through the installed library) and clear, in each vault.
    foreach(adapter gnome_keyring password_store)
      orv_e2e_test(installed.${tree}.contract.${adapter} contract/vault_contract.sh
                   ARGS ${adapter} --subset short
                   ENV ${env} "LOGONREAD=$<TARGET_FILE:logonread>" ORV_READ_INSTALLED=1
                   FIXTURES orv_installed)
    endforeach()
    # Every tree's library reads a policy file that another test writes too.
    orv_e2e_test(installed.${tree}.policy policy_e2e.sh ENV ${env} FIXTURES orv_installed SERIAL)
    orv_e2e_test(installed.${tree}.example example_e2e.sh ENV ${env} "CXX=${CMAKE_CXX_COMPILER}"
                 FIXTURES orv_installed)
  endforeach()
endif()
