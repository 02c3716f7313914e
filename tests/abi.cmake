# The core library's exports against the committed list: a change of the interface that the suite's
# programs build against shows as a failing test, and is made on purpose by updating the list.
# Included from tests/CMakeLists.txt.
if(WIN32)
  set(orv_abi_platform win64)
else()
  set(orv_abi_platform linux)
endif()
add_test(NAME abi.orvcore_exports
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/abi/exports.sh check ${orv_abi_platform}
                 $<TARGET_FILE:orvcore> ${CMAKE_CURRENT_LIST_DIR}/abi/orvcore.${orv_abi_platform}.exports)
