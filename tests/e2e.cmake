# The end-to-end tests: each a script in e2e/ run against the built command (Linux; a Windows
# build registers its Wine tests from wine.cmake), registered with orv_e2e_test, which gives every
# one of them what it needs. Included from tests/CMakeLists.txt. They need dbus-daemon (dbus), gnome-keyring-daemon (gnome-keyring),
# secret-tool (libsecret-tools); the tests of the provider listing and the password scan use Wine
# where it is installed.
#
# orv_e2e_test(NAME SCRIPT [ARGS args...] [ENV vars...] [FIXTURES names...] [SERIAL] [SCAN])
#   runs bash e2e/SCRIPT ARGS with ORVLOGON, ORV_BUILD_DIR and ORV_POLICY_FILE set to the build's
#   own (ENV gives them for another tree); exit code 77 skips it. Every test requires the fixture
#   orv_secrets, whose cleanup is the password scan (SCAN), so ctest runs the scan after all of
#   them, also when only some are chosen; FIXTURES names more that it requires.
#   SERIAL: nothing else runs beside it.
# The test tool logonread reads back through the library what the command stored; the vault
# contract runs it on every platform. Beside the command (and, on Windows, its DLLs).
add_executable(logonread e2e/logonread.cpp)
target_link_libraries(logonread PRIVATE orvcore)
if(WIN32)
  set_target_properties(logonread PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
else()
  set_target_properties(logonread PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endif()
orv_warnings(logonread)

# A program that uses the library without holding signals, and watches their dispositions.
if(NOT WIN32)
  add_executable(signal_dispositions e2e/signal_dispositions.cpp)
  target_link_libraries(signal_dispositions PRIVATE orvcore)
  set_target_properties(signal_dispositions PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_CURRENT_BINARY_DIR})
  orv_warnings(signal_dispositions)
endif()

# The bound of one vault operation that this build's binary has (see core/), which the fault
# tests hold each run to. 25 s unless the build set another.
if(DEFINED ORV_VAULT_TIMEOUT_MS)
  set(orv_vault_bound_ms ${ORV_VAULT_TIMEOUT_MS})
else()
  set(orv_vault_bound_ms 25000)
endif()
# The rounds of each case of runs at once in the vault contract; empty: each vault's own count
# (its adapter's). The sanitizer build runs one.
set(ORV_CONTRACT_OVERLAP_ROUNDS "" CACHE STRING "Rounds of each case of runs at once in the vault contract")
set(orv_contract_rounds)
if(ORV_CONTRACT_OVERLAP_ROUNDS)
  set(orv_contract_rounds --overlap-rounds ${ORV_CONTRACT_OVERLAP_ROUNDS})
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)
  return()
endif()
find_program(ORV_BASH bash REQUIRED)

# A fault case may wait out the bound a few times, and a Wine prefix takes a while to make on a
# busy machine; the ctest limit only stops a run that hangs.
math(EXPR orv_e2e_limit_s "${orv_vault_bound_ms} * 12 / 1000 + 600")

function(orv_e2e_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "SERIAL;SCAN" "" "ARGS;ENV;FIXTURES")
  if(NOT arg_ENV)
    set(arg_ENV "ORVLOGON=$<TARGET_FILE:orvlogon>" "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}"
                "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
  endif()
  add_test(NAME ${name} COMMAND ${ORV_BASH} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/e2e/${script} ${arg_ARGS})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${arg_ENV}"
    SKIP_RETURN_CODE 77
    TIMEOUT ${orv_e2e_limit_s}
    LABELS e2e)
  if(arg_SCAN)
    set_tests_properties(${name} PROPERTIES FIXTURES_CLEANUP orv_secrets)
  else()
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "orv_secrets;${arg_FIXTURES}")
  endif()
  if(arg_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

orv_e2e_test(e2e.usage usage_e2e.sh)
# The packages' own tests fail, naming it, when a tool they run is missing.
orv_e2e_test(e2e.missing_tool missing_tool_e2e.sh)
# A first build without GoogleTest leaves the tests out, saying so.
orv_e2e_test(e2e.no_gtest no_gtest_e2e.sh ARGS ${PROJECT_SOURCE_DIR})
orv_e2e_test(e2e.catalogue catalogue_e2e.sh ARGS ${PROJECT_BINARY_DIR})
orv_e2e_test(e2e.language language_e2e.sh)
orv_e2e_test(e2e.catalogue_languages catalogue_languages_e2e.sh)
orv_e2e_test(e2e.providers providers_e2e.sh ARGS $<TARGET_FILE:orvlogon>)
orv_e2e_test(e2e.sandbox sandbox_e2e.sh)
orv_e2e_test(e2e.sandbox_restart sandbox_restart_e2e.sh)
# KeePassXC as a second Secret Service: keepassxc, Xvfb (xvfb) and xauth.
orv_e2e_test(e2e.keepassxc_sandbox keepassxc_sandbox_e2e.sh)
# KeePassXC as it ships, without a display to ask at: each run fails at once with the true reason.
orv_e2e_test(e2e.keepassxc_shipped keepassxc_shipped_e2e.sh
             ENV "ORVLOGON=$<TARGET_FILE:orvlogon>" "LOGONREAD=$<TARGET_FILE:logonread>"
                 "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}"
                 "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
# KeePassXC with its one database locked: without a display each run fails at once naming it; at
# the display the run asks for the unlock, which the test answers.
orv_e2e_test(e2e.keepassxc_locked keepassxc_locked_e2e.sh
             ENV "ORVLOGON=$<TARGET_FILE:orvlogon>" "LOGONREAD=$<TARGET_FILE:logonread>"
                 "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}"
                 "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
# The vault contract against KeePassXC as the Secret Service, where the contract is there: one
# round of overlapping sets (the rounds on gnome-keyring cover the order; here it is KeePassXC's
# prompts), and its self-test.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/e2e/contract/vault_contract.sh)
  set(orv_keepassxc_env "ORVLOGON=$<TARGET_FILE:orvlogon>" "LOGONREAD=$<TARGET_FILE:logonread>"
      "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}" "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
  orv_e2e_test(e2e.contract.keepassxc contract/vault_contract.sh
               ARGS keepassxc --bound-ms ${orv_vault_bound_ms} ${orv_contract_rounds}
               ENV ${orv_keepassxc_env})
  orv_e2e_test(e2e.contract_faults.keepassxc contract/vault_contract.sh ARGS keepassxc --self-test
               ENV ${orv_keepassxc_env})
  # KeePassXC as it ships: each run asks for the items an earlier one wrote, and the test answers
  # the windows at the sandbox's desktop. The cases of one run at a time: the runs at once are
  # those of the run above, where KeePassXC's windows do not slow them.
  orv_e2e_test(e2e.contract.keepassxc_shipped contract/vault_contract.sh
               ARGS keepassxc_shipped --bound-ms ${orv_vault_bound_ms} --only set --only replace
                    --only clear_one --only clear_all --only outside --only refused
               ENV ${orv_keepassxc_env})
endif()
orv_e2e_test(e2e.vault vault_e2e.sh)
orv_e2e_test(e2e.no_vault no_vault_e2e.sh)
# The policy file is fixed when the library is built and read by every run of the command, so
# nothing else may run while that test has it in place.
orv_e2e_test(e2e.policy policy_e2e.sh SERIAL)
orv_e2e_test(e2e.policy_faults policy_faults_e2e.sh SERIAL)
orv_e2e_test(e2e.providers_hive providers_hive_e2e.sh)
orv_e2e_test(e2e.runpath runpath_e2e.sh)
orv_e2e_test(e2e.password_traces password_traces_e2e.sh)

# The password-store vault, each script in a private GnuPG home and store of its own, with no
# session bus. They need gpg, gpg-agent (gnupg), pass and git.
set(orv_password_store_env "ORVLOGON=$<TARGET_FILE:orvlogon>" "LOGONREAD=$<TARGET_FILE:logonread>"
    "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}" "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
orv_e2e_test(e2e.password_store password_store_e2e.sh ENV ${orv_password_store_env})
orv_e2e_test(e2e.password_store_outside password_store_outside_e2e.sh ENV ${orv_password_store_env})
# Output that cannot be written, and closed standard streams (with the password store).
orv_e2e_test(e2e.streams streams_e2e.sh ENV ${orv_password_store_env})
orv_e2e_test(e2e.password_store_policy password_store_policy_e2e.sh ENV ${orv_password_store_env}
             SERIAL)
# Under faults and load: each run is held to the bound of one vault operation of this build.
orv_e2e_test(e2e.password_store_faults password_store_faults.sh ARGS ${orv_vault_bound_ms}
             ENV ${orv_password_store_env})
# PASSWORD_STORE_SIGNING_KEY: a .gpg-id without a valid signature by a listed key is refused.
orv_e2e_test(e2e.password_store_signing_key password_store_signing_key.sh
             ENV ${orv_password_store_env})
orv_e2e_test(e2e.vault_faults vault_faults.sh ARGS ${orv_vault_bound_ms})
# A vault that refuses or delays one call: the script is given the build's bound of one vault
# operation.
orv_e2e_test(e2e.vault_truth vault_truth.sh ARGS ${orv_vault_bound_ms})
# The tests' own Secret Service, which hands out prompts and answers them as it is told.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORV_GIO REQUIRED IMPORTED_TARGET gio-2.0)
add_executable(fake_secret_service e2e/fake_secret_service.cpp)
target_link_libraries(fake_secret_service PRIVATE PkgConfig::ORV_GIO)
set_target_properties(fake_secret_service PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# Runs that change the vault take turns: a tool of the tests' own holds their name on the bus.
add_executable(name_holder e2e/name_holder.cpp)
target_link_libraries(name_holder PRIVATE PkgConfig::ORV_GIO)
set_target_properties(name_holder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
orv_e2e_test(e2e.vault_turns vault_turns.sh ARGS ${orv_vault_bound_ms}
             ENV "ORVLOGON=$<TARGET_FILE:orvlogon>" "NAME_HOLDER=$<TARGET_FILE:name_holder>"
                 "LOGONREAD=$<TARGET_FILE:logonread>"
                 "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}" "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
orv_e2e_test(e2e.vault_prompts vault_prompts.sh
             ENV "ORVLOGON=$<TARGET_FILE:orvlogon>" "FAKE_SECRET_SERVICE=$<TARGET_FILE:fake_secret_service>"
                 "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}" "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
# gnome-keyring's prompter (gcr) at a private X display, its windows answered with xdotool.
orv_e2e_test(e2e.vault_prompter vault_prompter_e2e.sh)
orv_e2e_test(e2e.vault_connection vault_connection.sh ARGS ${orv_vault_bound_ms}
             ENV "ORVLOGON=$<TARGET_FILE:orvlogon>" "FAKE_SECRET_SERVICE=$<TARGET_FILE:fake_secret_service>"
                 "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}" "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
orv_e2e_test(e2e.vault_outside_items vault_outside_items.sh ENV ${orv_password_store_env})
orv_e2e_test(e2e.readme_claims readme_claims_e2e.sh)
orv_e2e_test(e2e.vault_runtime_bus vault_runtime_bus.sh ENV ${orv_password_store_env})
orv_e2e_test(e2e.vault_locked_keyrings vault_locked_keyrings.sh)
# gnome-keyring's session keyring, in memory only: a set does not leave the only logon there.
orv_e2e_test(e2e.vault_session_keyring vault_session_keyring.sh)
orv_e2e_test(e2e.vault_bus_calls vault_bus_calls.sh)
orv_e2e_test(e2e.secret_hygiene hygiene.sh ARGS ${PROJECT_BINARY_DIR} SCAN)

# The vault contract, once per vault, and its self-test: each injected fault must fail it. Its
# runs at once (a hundred sets of one system on gnome-keyring) go alone on the machine, so that
# other tests neither slow them nor are slowed; each is held to the build's bound of one vault
# operation.
set(orv_contract_env "ORVLOGON=$<TARGET_FILE:orvlogon>" "LOGONREAD=$<TARGET_FILE:logonread>"
    "ORV_BUILD_DIR=${PROJECT_BINARY_DIR}" "ORV_POLICY_FILE=$<TARGET_PROPERTY:orvcore,ORV_POLICY_FILE>")
foreach(adapter gnome_keyring password_store)
  orv_e2e_test(e2e.contract.${adapter} contract/vault_contract.sh
               ARGS ${adapter} --bound-ms ${orv_vault_bound_ms} ${orv_contract_rounds}
               ENV ${orv_contract_env} SERIAL)
  orv_e2e_test(e2e.contract_faults.${adapter} contract/vault_contract.sh ARGS ${adapter} --self-test
               ENV ${orv_contract_env})
  # SIGTERM, SIGINT and SIGHUP swept over a set: one whole logon after each, and a run that
  # changed the vault said so before the signal ended it.
  orv_e2e_test(e2e.vault_signals.${adapter} vault_signals.sh ARGS ${adapter}
               ENV ${orv_contract_env})
  # Without the opt-in, the library's calls leave every signal's disposition as they found it.
  orv_e2e_test(e2e.library_signals.${adapter} library_signals.sh ARGS ${adapter}
               ENV ${orv_contract_env} "DISPOSITIONS=$<TARGET_FILE:signal_dispositions>")
endforeach()
# KWallet as a third Secret Service: kwalletd5 (libkf5wallet-bin) with QCA's OpenSSL plugin for
# the encrypted session (libqca-qt5-2-plugins), one wallet, few runs at once (its adapter's
# count: the runs on gnome-keyring cover the order), and the self-test. Without them both are
# skipped.
orv_e2e_test(e2e.contract.kwallet contract/vault_contract.sh
             ARGS kwallet --bound-ms ${orv_vault_bound_ms} ${orv_contract_rounds}
             ENV ${orv_contract_env})
orv_e2e_test(e2e.contract_faults.kwallet contract/vault_contract.sh ARGS kwallet --self-test
             ENV ${orv_contract_env})
