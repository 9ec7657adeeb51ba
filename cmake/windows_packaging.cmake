# The Windows installer (NSIS) and the portable ZIP, of the same files: whichever programs this
# build makes, at the top of one folder, with the data folder beside them.
#
# The installer is made from packaging/windows/NSIS.template.in rather than CMake's own
# template, which installs for all users with administrator rights and writes to HKLM: this
# one installs for the current user under %LOCALAPPDATA%\Programs\Zorvik, where zorvik-update
# can write the data folder without rights it would have to ask for.

if(NOT WIN32)
  return()
endif()

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Zorvik)
set(CPACK_PACKAGE_VENDOR Zorvik)
set(CPACK_PACKAGE_FILE_NAME Zorvik-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Zorvik)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zorvik)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tells which country an IPv4 address belongs to, offline")

# The NSIS generator takes NSIS.template.in from this folder before CMake's.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
set(CPACK_NSIS_PACKAGE_NAME Zorvik)
set(CPACK_NSIS_DISPLAY_NAME Zorvik)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The Start menu entry and the finish page's offer to start it, when the build has the window.
if(TARGET zorvik)
  set(CPACK_ZORVIK_WINDOW_PROGRAM zorvik.exe)
else()
  set(CPACK_ZORVIK_WINDOW_PROGRAM "")
endif()

include(CPack)
