# The Debian package, laid out as the file system hierarchy has it. The programs are in
# /usr/lib/zorvik/bin, with links in /usr/bin that put the commands on the PATH (the programs
# follow them back to find their data). Their data folder beside them is a link to the shared
# folder /var/lib/zorvik, where zorvik-update writes: the package's scripts make that folder,
# with a link to the country file in /usr/share/zorvik, and a purge removes it with whatever
# was fetched into it. No file of the package is ever written to, and the package owns no
# folder that another program may share, so removing it leaves no folder behind and none that
# dpkg would warn about. A desktop entry and an icon list the window.
#
# The links, the desktop entry and the icon belong to the package only: `cmake --install` to
# any other prefix leaves them out and puts the country file in bin/data instead.

if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(ZORVIK_PACKAGE_FOLDER /usr/lib/zorvik)
set(ZORVIK_SHARED_DATA_FOLDER /var/lib/zorvik)
set(links_folder ${CMAKE_BINARY_DIR}/package-links)
file(MAKE_DIRECTORY ${links_folder})
file(CREATE_LINK ${ZORVIK_SHARED_DATA_FOLDER} ${links_folder}/data SYMBOLIC)
install(FILES ${links_folder}/data DESTINATION ${ZORVIK_PACKAGE_FOLDER}/${CMAKE_INSTALL_BINDIR}
        COMPONENT package_only EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/data/cc.vorn DESTINATION /usr/share/zorvik
        COMPONENT package_only EXCLUDE_FROM_ALL)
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
  # The icon the desktop entry names, in the icon theme every desktop falls back to.
  set(icons ${PROJECT_SOURCE_DIR}/packaging/icons)
  install(FILES ${icons}/zorvik.svg DESTINATION /usr/share/icons/hicolor/scalable/apps
          COMPONENT package_only EXCLUDE_FROM_ALL)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${icons}/zorvik-${size}.png
            DESTINATION /usr/share/icons/hicolor/${size}x${size}/apps RENAME zorvik.png
            COMPONENT package_only EXCLUDE_FROM_ALL)
  endforeach()
endif()

# The copyright file and the changelog, compressed as Debian keeps changelogs.
set(doc_folder ${CMAKE_BINARY_DIR}/package-doc)
file(MAKE_DIRECTORY ${doc_folder})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${doc_folder}/changelog COPYONLY)
file(ARCHIVE_CREATE OUTPUT ${doc_folder}/changelog.Debian.gz PATHS ${doc_folder}/changelog
     FORMAT raw COMPRESSION GZip MTIME 0)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_folder}/changelog.Debian.gz
        DESTINATION /usr/share/doc/zorvik COMPONENT package_only EXCLUDE_FROM_ALL)

# The manual pages, made at build time by help2man from the built commands' --help, the one
# source of both, with an include file each for the sections --help has not; the window takes
# no command line, so its page is written as it is. Gzipped, as Debian keeps them. In English,
# whatever the builder's locale.
find_program(ZORVIK_HELP2MAN help2man)
set(man_folder ${CMAKE_BINARY_DIR}/package-man)
file(MAKE_DIRECTORY ${man_folder})
set(man_pages)
if(ZORVIK_HELP2MAN)
  foreach(program zorvik-lookup zorvik-update)
    if(TARGET ${program})
      set(include ${PROJECT_SOURCE_DIR}/packaging/man/${program}.h2m)
      add_custom_command(
        OUTPUT ${man_folder}/${program}.1.gz
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANGUAGE=
                ${ZORVIK_HELP2MAN} --no-info --no-discard-stderr
                --version-string=${PROJECT_VERSION} --include=${include}
                --output=${man_folder}/${program}.1 $<TARGET_FILE:${program}>
        COMMAND gzip -n -9 -f ${man_folder}/${program}.1
        DEPENDS ${program} ${include}
        VERBATIM)
      list(APPEND man_pages ${man_folder}/${program}.1.gz)
    endif()
  endforeach()
endif()
if(TARGET zorvik)
  add_custom_command(
    OUTPUT ${man_folder}/zorvik.1.gz
    COMMAND gzip -n -9 -c ${PROJECT_SOURCE_DIR}/packaging/man/zorvik.1 > ${man_folder}/zorvik.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/zorvik.1)
  list(APPEND man_pages ${man_folder}/zorvik.1.gz)
endif()
if(man_pages)
  add_custom_target(zorvik_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION /usr/share/man/man1
          COMPONENT package_only EXCLUDE_FROM_ALL)
endif()

# The commands' messages in each language the catalogues have, where gettext looks for them.
foreach(language ${ZORVIK_LANGUAGES})
  install(FILES ${CMAKE_BINARY_DIR}/locale/${language}/LC_MESSAGES/zorvik.mo
          DESTINATION /usr/share/locale/${language}/LC_MESSAGES
          COMPONENT package_only EXCLUDE_FROM_ALL)
endforeach()

# Bash completion for both commands, loaded by bash-completion when first used.
foreach(program zorvik-lookup zorvik-update)
  if(TARGET ${program})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/${program}
            DESTINATION /usr/share/bash-completion/completions
            COMPONENT package_only EXCLUDE_FROM_ALL)
  endif()
endforeach()

# A timer that updates the shared data folder once a day.
if(TARGET zorvik-update)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/zorvik-update.service
                ${PROJECT_SOURCE_DIR}/packaging/systemd/zorvik-update.timer
          DESTINATION /usr/lib/systemd/system COMPONENT package_only EXCLUDE_FROM_ALL)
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
# Everything in one package, the package-only parts included, and the data folder of a plain
# installation left out: the package has its own.
get_cmake_property(ZORVIK_INSTALL_COMPONENTS COMPONENTS)
list(REMOVE_ITEM ZORVIK_INSTALL_COMPONENTS data_folder)
set(CPACK_COMPONENTS_ALL ${ZORVIK_INSTALL_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst
                                      ${PROJECT_SOURCE_DIR}/packaging/prerm
                                      ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The window's Japanese texts need a font with Japanese glyphs whose metrics fit its layout, so
# the package depends on it when it holds the window. zorvik-update (and the window's first
# run) loads libcurl by name, which the library search cannot see, and fetches over HTTPS.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
if(ZORVIK_GLIBC_VERSION MATCHES "^([0-9]+)\\.([0-9]+)$")
  math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", libc6 (>= ${ZORVIK_GLIBC_VERSION}), libc6 (<< ${CMAKE_MATCH_1}.${next_minor})")
endif()
if(TARGET zorvik)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fonts-ipafont-gothic")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
include(CPack)
