# The Windows ZIP: `cpack` in the Windows build makes orvlogon-VERSION-win64.zip, one folder with
# the three files of the command, LICENSE and README.txt: what a user copies to a Windows machine.
# Included from the top CMakeLists.txt when building for Windows.
set(ORV_ZIP_README ${PROJECT_BINARY_DIR}/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-readme.txt.in ${ORV_ZIP_README} @ONLY
               NEWLINE_STYLE CRLF)
# Its own component, left out of `cmake --install`, which lays out the bin/, include/ and lib/
# folders instead.
install(FILES $<TARGET_FILE:orvlogon> $<TARGET_FILE:orvcore> $<TARGET_FILE:orvcomsg>
              ${ORV_ZIP_README} ${PROJECT_SOURCE_DIR}/LICENSE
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
include(CPack)
