# The end-to-end tests again, against the command as its users install it: a build for /usr with
# Debian's multiarch libdir, this build installed for /opt/orvane, and the /usr tree moved to
# another folder after installing. Each is installed with DESTDIR into this build's
# installed/ folder by the setup test; nothing is written to the machine's own /usr or /opt.
# Included from tests/CMakeLists.txt before proof.cmake, so that the final scan covers them.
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
  foreach(row IN LISTS orv_trees)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 tree)
    list(GET row 1 bin)
    list(GET row 2 policy)
    list(GET row 3 policy_dir)
    foreach(name installed usage vault no_vault policy)
      add_test(NAME installed.${tree}.${name}
               COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/${name}_e2e.sh)
      set_tests_properties(installed.${tree}.${name} PROPERTIES
        ENVIRONMENT "ORVLOGON=${bin};ORV_BUILD_DIR=${policy_dir};ORV_POLICY_FILE=${policy}"
        FIXTURES_REQUIRED orv_installed
        SKIP_RETURN_CODE 77
        LABELS e2e)
    endforeach()
    add_test(NAME installed.${tree}.example COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e/example_e2e.sh)
    set_tests_properties(installed.${tree}.example PROPERTIES
      ENVIRONMENT "ORVLOGON=${bin};CXX=${CMAKE_CXX_COMPILER}"
      FIXTURES_REQUIRED orv_installed SKIP_RETURN_CODE 77 LABELS e2e)
    # Every tree's library reads a policy file that another test writes too.
    set_tests_properties(installed.${tree}.policy PROPERTIES RUN_SERIAL TRUE)
  endforeach()
endif()
