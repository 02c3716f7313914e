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

# The layouts behind those names (libabigail): a member added to a class of include/orvcore
# breaks programs built today without changing a single export. Linux only (DWARF); a build
# without debugging information skips it.
if(NOT WIN32)
  add_test(NAME abi.orvcore_layout
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/abi/abi.sh check $<TARGET_FILE:orvcore>
                   ${CMAKE_CURRENT_LIST_DIR}/abi/orvcore.linux.abi)
  set_tests_properties(abi.orvcore_layout PROPERTIES SKIP_RETURN_CODE 77)
endif()

# Other people's programs against the headers: the helpers' global names of before 1.1 still build,
# and warn; a program that follows the hints, or has helpers of its own by those names, builds
# cleanly; dropping a store operation's result warns.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME abi.programs
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/abi/programs.sh ${CMAKE_CXX_COMPILER}
                   ${PROJECT_SOURCE_DIR}/core/include)
endif()
