# The tests of the Windows build under Wine (included from e2e.cmake on Windows): each script of
# e2e/ a CTest test, labelled `wine` so that `ctest -L wine` picks them. scripts/test-windows runs
# them in a Wine sandbox it makes for the whole run (ORV_WINE_SANDBOX); run by hand, each script
# makes a fresh one of its own. They share that prefix and its wineserver, and a hundred Wine
# programs at once take both cores: they hold one resource lock, so that none runs beside another.
#
#   ORV_LINUX_ORVLOGON   the Linux build's command: the usage text, the argument errors and the
#                        provider listing are compared with it (the differential test needs it)
find_program(ORV_BASH bash REQUIRED)
set(ORV_LINUX_ORVLOGON "" CACHE FILEPATH "The Linux build's orvlogon, for the comparisons under Wine")
set(ORV_WINE_OVERLAP_ROUNDS 3 CACHE STRING "Rounds of 100 overlapping sets under Wine")

set(orv_shipped ${PROJECT_BINARY_DIR}/wine-shipped)
set(orv_zip_dir ${orv_shipped}/zip/orvlogon-${PROJECT_VERSION}-win64)
set(orv_wine_env "ORV_WIN_BUILD=${PROJECT_BINARY_DIR}" "ORV_WINE_OVERLAP_ROUNDS=${ORV_WINE_OVERLAP_ROUNDS}")

# orv_wine_test(NAME SCRIPT [ARGS...]): runs bash e2e/SCRIPT ARGS; exit code 77 skips it.
function(orv_wine_test name script)
  add_test(NAME ${name} COMMAND ${ORV_BASH} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/e2e/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${orv_wine_env}"
    SKIP_RETURN_CODE 77
    TIMEOUT 1800
    LABELS wine
    RESOURCE_LOCK orv_wine)
endfunction()

# The install tree and the ZIP, which the tests after it run.
orv_wine_test(wine.shipped wine_shipped.sh ${PROJECT_BINARY_DIR} ${orv_shipped})
set_tests_properties(wine.shipped PROPERTIES FIXTURES_SETUP orv_shipped)
orv_wine_test(wine.example wine_example.sh ${orv_shipped}/tree)
orv_wine_test(wine.e2e wine_e2e.sh ${orv_zip_dir} ${ORV_LINUX_ORVLOGON})
set_tests_properties(wine.example wine.e2e PROPERTIES FIXTURES_REQUIRED orv_shipped)
orv_wine_test(wine.arguments wine_arguments.sh ${PROJECT_BINARY_DIR})
orv_wine_test(wine.language wine_language.sh ${PROJECT_BINARY_DIR})
# A second build of the ZIP in another folder: it takes a while, and none of the others need it.
orv_wine_test(wine.reproducible windows_reproducible.sh ${PROJECT_BINARY_DIR})
orv_wine_test(wine.lock wine_lock.sh ${PROJECT_BINARY_DIR} ${orv_vault_bound_ms})
orv_wine_test(wine.signals wine_signals.sh ${PROJECT_BINARY_DIR})
orv_wine_test(wine.contract contract/vault_contract.sh wincred --bound-ms ${orv_vault_bound_ms})
orv_wine_test(wine.contract_faults contract/vault_contract.sh wincred --self-test)
if(ORV_LINUX_ORVLOGON)
  orv_wine_test(wine.differential wine_differential.sh ${orv_zip_dir} ${ORV_LINUX_ORVLOGON})
  set_tests_properties(wine.differential PROPERTIES FIXTURES_REQUIRED orv_shipped)
endif()
