# The Debian package. The installation is one folder, /opt/zorvik, with the programs in bin/ and
# the data folder beside them, where they look for it; links in /usr/bin put the commands on
# the PATH (the programs follow them back to find their data), and a desktop entry lists the
# window.
#
# The links and the desktop entry belong to the package only: `cmake --install` to any other
# prefix leaves them out, since they point into /opt/zorvik.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(ZORVIK_PACKAGE_FOLDER /opt/zorvik)
set(links_folder ${CMAKE_BINARY_DIR}/package-links)
file(MAKE_DIRECTORY ${links_folder})
foreach(program zorvik zorvik-lookup zorvik-update)
  if(TARGET ${program})
    file(CREATE_LINK ${ZORVIK_PACKAGE_FOLDER}/${CMAKE_INSTALL_BINDIR}/${program}
         ${links_folder}/${program} SYMBOLIC)
    install(FILES ${links_folder}/${program} DESTINATION /usr/bin
            COMPONENT package_only EXCLUDE_FROM_ALL)
  endif()
endforeach()
if(TARGET zorvik)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zorvik.desktop DESTINATION /usr/share/applications
          COMPONENT package_only EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VENDOR "Zorvik")
set(CPACK_PACKAGE_CONTACT "Zorvik maintainers <maintainers@zorvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tells which country an IPv4 address belongs to, offline")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvik looks up IPv4 addresses in the allocation statistics of the five Regional Internet\n"
    "Registries: a small window with Japanese texts (zorvik), a command-line tool for lookups\n"
    "in bulk (zorvik-lookup) and one that fetches the registries' files (zorvik-update).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZORVIK_PACKAGE_FOLDER})
# Everything in one package, the package-only parts included.
get_cmake_property(ZORVIK_INSTALL_COMPONENTS COMPONENTS)
set(CPACK_COMPONENTS_ALL ${ZORVIK_INSTALL_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The window's Japanese texts need a font with Japanese glyphs whose metrics fit its layout, so
# the package depends on it when it holds the window; zorvik-update fetches over HTTPS.
if(TARGET zorvik)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
include(CPack)
