# The Windows ZIP: `cpack` in the Windows build makes orvlogon-VERSION-win64.zip, one folder with
# the three files of the command, LICENSE.txt and README.txt: what a user copies to a Windows machine;
# and SHA256SUMS beside it.
# Included from the top CMakeLists.txt when building for Windows.
set(ORV_ZIP_README ${PROJECT_BINARY_DIR}/README.txt)
# The README names the languages of the texts as the LanguageNames lines of orvcomsg.mc do.
set(orv_mc ${PROJECT_SOURCE_DIR}/core/orvcomsg.mc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orv_mc})
file(STRINGS ${orv_mc} orv_language_lines REGEX "^LanguageNames=")
set(orv_languages)
foreach(line IN LISTS orv_language_lines)
  string(REGEX REPLACE "^LanguageNames=[ \t]*\\([ \t]*([A-Za-z_]+).*" "\\1" name "${line}")
  list(APPEND orv_languages ${name})
endforeach()
list(POP_BACK orv_languages orv_last_language)
list(JOIN orv_languages ", " ORV_ZIP_LANGUAGES)
if(ORV_ZIP_LANGUAGES)
  string(APPEND ORV_ZIP_LANGUAGES " and ")
endif()
string(APPEND ORV_ZIP_LANGUAGES ${orv_last_language})
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt.in ${ORV_ZIP_README} @ONLY
               NEWLINE_STYLE CRLF)
# The licence as Windows users open it: LICENSE.txt, with CRLF line ends.
set(ORV_ZIP_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${ORV_ZIP_LICENSE} @ONLY NEWLINE_STYLE CRLF)
# Its own component, left out of `cmake --install`, which lays out the bin/, include/ and lib/
# folders instead.
install(FILES $<TARGET_FILE:orvlogon> $<TARGET_FILE:orvcore> $<TARGET_FILE:orvcomsg>
              ${ORV_ZIP_README} ${ORV_ZIP_LICENSE}
        DESTINATION . COMPONENT zip EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvlogon)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zip)
set(CPACK_ARCHIVE_ZIP_FILE_NAME orvlogon-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME orvlogon-${PROJECT_VERSION}-win64)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The same source gives the same ZIP, byte for byte: every entry carries one date, that of
# SOURCE_DATE_EPOCH when the build is configured with it set, else that of the source's last
# commit. A ZIP entry's date is a wall-clock time, which cpack works out in its time zone: it is
# told UTC, so that builders in any zone pack the same bytes. cpack writes SHA256SUMS beside the
# ZIP.
set(ORV_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(ORV_SOURCE_DATE_EPOCH STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ORV_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
endif()
if(NOT ORV_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  # Neither: the first day a ZIP entry can name.
  set(ORV_SOURCE_DATE_EPOCH 315532800)
endif()
set(ORV_ZIP_CPACK_CONFIG ${PROJECT_BINARY_DIR}/zip-cpack-config.cmake)
file(WRITE ${ORV_ZIP_CPACK_CONFIG} "set(ENV{SOURCE_DATE_EPOCH} ${ORV_SOURCE_DATE_EPOCH})\n"
                                     "set(ENV{TZ} UTC0)\n")
set(CPACK_PROJECT_CONFIG_FILE ${ORV_ZIP_CPACK_CONFIG})
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/windows_zip_sums.cmake)
include(CPack)
