# The Windows backends of the core services layer, and the message catalogue orvcomsg.dll.
# Included from core/CMakeLists.txt when building for Windows.

# Windows finds a DLL by the name the command was linked against: orvcore.dll, not liborvcore.dll.
set_target_properties(orvcore PROPERTIES PREFIX "")
target_sources(orvcore PRIVATE
  catalogue/catalogue_win32.cpp
  console/console_win32.cpp
  policy/policy_win32.cpp
  signals/held_signals_win32.cpp
  vault/credential-manager/vault_wincred.cpp)
target_compile_definitions(orvcore PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(orvcore PRIVATE advapi32)
orv_version_resource(orvcore "Orvane core services")

# The catalogue: windmc turns orvcomsg.mc (read as UTF-8: -C 65001) into a message table per
# language of its LanguageNames lines, a script for windres that includes them all, and the
# header of the message numbers; the script links into a DLL that holds resources only.
# orvcore.dll maps it as a data file and never runs code from it, so it has no entry point and no
# runtime.
find_program(ORV_WINDMC NAMES x86_64-w64-mingw32-windmc windmc REQUIRED)
set(mc_out ${ORV_MESSAGE_NUMBERS_DIR})
# windmc takes any character and FormatMessage hands it on; the ANSI code page of the user's
# machine then shows what it cannot spell as "?". So the source is checked first, as the Linux
# build checks it: mc2cat, built for the machine that builds, refuses a text with a character
# outside its language's code page (from its LanguageNames entry, else from its language ID), and
# a language that lacks a message.
find_program(ORV_HOST_CXX NAMES c++ g++ REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/mc2cat-host
  COMMAND ${ORV_HOST_CXX} -std=c++17 -O1 -I${CMAKE_CURRENT_SOURCE_DIR}
          -I${CMAKE_CURRENT_SOURCE_DIR}/shared ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/mc2cat.cpp
          -o ${CMAKE_CURRENT_BINARY_DIR}/mc2cat-host
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/mc2cat.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/catalogue/catalogue_format.h
          ${CMAKE_CURRENT_SOURCE_DIR}/shared/orvshared/utf8.h
  COMMENT "Building mc2cat for this machine, to check orvcomsg.mc")
add_custom_command(
  OUTPUT ${mc_out}/orvcomsg.checked
  COMMAND ${CMAKE_COMMAND} -E make_directory ${mc_out}
  COMMAND ${CMAKE_CURRENT_BINARY_DIR}/mc2cat-host --languages ${CMAKE_CURRENT_SOURCE_DIR}/orvcomsg.mc
          > ${mc_out}/orvcomsg.checked
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/mc2cat-host ${CMAKE_CURRENT_SOURCE_DIR}/orvcomsg.mc
  COMMENT "Checking the texts of orvcomsg.mc against the code page of each language")
# The tables are written with the script, each time the source changes, so the script alone
# stands for them.
add_custom_command(
  OUTPUT ${mc_out}/orvcomsg.rc ${mc_out}/orvcomsg.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${mc_out}
  COMMAND ${ORV_WINDMC} -C 65001 -h ${mc_out} -r ${mc_out} ${CMAKE_CURRENT_SOURCE_DIR}/orvcomsg.mc
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/orvcomsg.mc ${mc_out}/orvcomsg.checked
  COMMENT "Compiling the message table of orvcomsg.dll")
add_library(orvcomsg SHARED ${mc_out}/orvcomsg.rc)
set_target_properties(orvcomsg PROPERTIES PREFIX "" LINKER_LANGUAGE CXX)
target_link_options(orvcomsg PRIVATE -nostdlib -Wl,--entry=0)
orv_version_resource(orvcomsg "Orvane security messages")
# The core library finds the catalogue beside itself, so it is built whenever the library is.
add_dependencies(orvcore orvcomsg)

# The message table is a file of the command's folder, installed beside orvcore.dll.
install(FILES $<TARGET_FILE:orvcomsg> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
