# Installation, desktop integration and the Debian package. Independent of the tests: a build
# with -DPM_BUILD_TESTS=OFF installs and packages the same files.
#
#   <prefix>/lib/pm3200/        the program, its HTML help, and config.ini: a link to the
#                               configuration below (the program reads the file beside itself)
#   /etc/pm3200/config.ini      the configuration (for the prefix /usr; <prefix>/etc otherwise),
#                               a conffile of the package: an upgrade keeps the user's edits
#                               (from 1.0 too, where the file beside the program was a plain
#                               one: packaging/debian/preinst)
#   <prefix>/bin/pm3200         a launcher that starts the program from its directory
#   <prefix>/bin/pm3200-cli     the command-line program (finds ../lib/pm3200/config.ini)
#   <prefix>/share/             the desktop entry, the data files' MIME types, the icon (SVG and
#                               PNG sizes), the metainfo, the manual pages, bash completion, and
#                               doc/pm3200/ with the copyright and the changelog
#
# The help pages are also copied beside the program in the build tree, as installed.
if(NOT TARGET pm3200)
    return()
endif()

set(PM_APP_ID org.pm3200.Pm3200)
set(PM_INSTALL_APPDIR lib/pm3200)
set(PM_HELP_PAGES ${PROJECT_SOURCE_DIR}/resources/help/help_opm_e.html
                  ${PROJECT_SOURCE_DIR}/resources/help/help_opm_c.html)
foreach(page IN LISTS PM_HELP_PAGES)
    get_filename_component(name ${page} NAME)
    configure_file(${page} ${CMAKE_BINARY_DIR}/bin/${name} COPYONLY)
endforeach()

# The package's maintainer, set when the build is configured (DEBFULLNAME and DEBEMAIL, as the
# Debian tools take them, give the default).
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(pm_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
    string(STRIP "${pm_default_maintainer}" pm_default_maintainer)
else()
    set(pm_default_maintainer "PM3200 developers <pm3200-developers@example.org>")
endif()
set(PM_PACKAGE_MAINTAINER "${pm_default_maintainer}" CACHE STRING
    "Maintainer of the Debian package: Name <address>")
if(PM_PACKAGE_MAINTAINER MATCHES "@example\\.org>$")
    message(STATUS "pm3200: the package names the placeholder maintainer "
                   "'${PM_PACKAGE_MAINTAINER}'; set PM_PACKAGE_MAINTAINER (or DEBFULLNAME and "
                   "DEBEMAIL) for a package that is handed out")
endif()

install(TARGETS pm3200 RUNTIME DESTINATION ${PM_INSTALL_APPDIR})
install(FILES ${PM_HELP_PAGES} DESTINATION ${PM_INSTALL_APPDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/pm3200.sh DESTINATION bin RENAME pm3200)
if(TARGET pm3200-cli)
    install(TARGETS pm3200-cli RUNTIME DESTINATION bin)
endif()

# The configuration: /etc/pm3200 for the prefix /usr (the package), <prefix>/etc/pm3200 for any
# other, decided when installing (the package is installed with the prefix /usr and DESTDIR).
# The link beside the program is absolute into /etc, as Debian wants links between top-level
# directories, and relative within a prefix, so that a relocated tree reads its own file.
set(PM_CONFIG_SOURCE ${PROJECT_SOURCE_DIR}/resources/config.ini)
string(CONFIGURE [[
    if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
        set(pm_etc "/etc")
        set(pm_link_target "/etc/pm3200/config.ini")
    else()
        set(pm_etc "${CMAKE_INSTALL_PREFIX}/etc")
        set(pm_link_target "../../etc/pm3200/config.ini")
    endif()
    file(INSTALL "@PM_CONFIG_SOURCE@" DESTINATION "${pm_etc}/pm3200") # DESTDIR is added here
    set(pm_link "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@PM_INSTALL_APPDIR@/config.ini")
    message(STATUS "Installing: ${pm_link} -> ${pm_link_target}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@PM_INSTALL_APPDIR@")
    file(REMOVE "${pm_link}")
    file(CREATE_LINK "${pm_link_target}" "${pm_link}" SYMBOLIC)
]] pm_config_install @ONLY)
install(CODE "${pm_config_install}")

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${PM_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${PM_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${PM_APP_ID}.mime.xml DESTINATION share/mime/packages
        RENAME ${PM_APP_ID}.xml)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/scalable/apps/pm3200.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/pm3200.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages (docs/man/*.1) and the command line's bash completion, compressed as Debian
# wants them; whichever exist when the build is configured.
set(PM_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/package-doc)
file(GLOB PM_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
set(pm_compressed "")
function(pm_gzip source target)
    add_custom_command(OUTPUT ${target}
        COMMAND gzip -9nc ${source} > ${target}
        DEPENDS ${source} VERBATIM)
endfunction()
foreach(page IN LISTS PM_MAN_PAGES)
    get_filename_component(name ${page} NAME)
    pm_gzip(${page} ${PM_DOC_BUILD_DIR}/${name}.gz)
    list(APPEND pm_compressed ${PM_DOC_BUILD_DIR}/${name}.gz)
    install(FILES ${PM_DOC_BUILD_DIR}/${name}.gz DESTINATION share/man/man1)
endforeach()
set(PM_COMPLETION ${PROJECT_SOURCE_DIR}/packaging/bash-completion/pm3200-cli)
if(EXISTS ${PM_COMPLETION})
    install(FILES ${PM_COMPLETION} DESTINATION share/bash-completion/completions)
endif()

# The copyright (DEP-5) and the changelog, with the maintainer of this configuration.
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PM_DOC_BUILD_DIR}/copyright
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${PM_DOC_BUILD_DIR}/changelog
               @ONLY)
pm_gzip(${PM_DOC_BUILD_DIR}/changelog ${PM_DOC_BUILD_DIR}/changelog.gz)
list(APPEND pm_compressed ${PM_DOC_BUILD_DIR}/changelog.gz)
# The team server's administrator's document (pm3200-cli(1) points to it).
pm_gzip(${PROJECT_SOURCE_DIR}/docs/team-server.md ${PM_DOC_BUILD_DIR}/team-server.md.gz)
list(APPEND pm_compressed ${PM_DOC_BUILD_DIR}/team-server.md.gz)
add_custom_target(pm3200_package_docs ALL DEPENDS ${pm_compressed})
install(FILES ${PM_DOC_BUILD_DIR}/copyright ${PM_DOC_BUILD_DIR}/changelog.gz
              ${PM_DOC_BUILD_DIR}/team-server.md.gz
        DESTINATION share/doc/pm3200)

# The programs and files a package holds; scripts/package-check.sh builds only these.
add_custom_target(pm3200_packaged)
add_dependencies(pm3200_packaged pm3200 pm3200_package_docs)
if(TARGET pm3200-cli)
    add_dependencies(pm3200_packaged pm3200-cli)
endif()

# The Debian package: the libraries the programs link come from dpkg-shlibdeps; the rest are
# what the program needs at run time without linking it: the window system plugins, the CJK
# font for the Chinese texts, Qt's own translations for the standard buttons and dialogs, and
# the SQLite driver of Qt SQL for the results library.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pm3200)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Management software for a handheld PON optical power meter")
# One paragraph; its lines stay within 80 columns in the control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Downloads the measurements stored in a handheld PON optical power meter over\n"
    "its USB-serial line into an editable table, deletes records in the meter and\n"
    "sets its clock; saves, reopens, charts, exports (workbook, CSV) and prints\n"
    "them, keeps every record in a results library and judges them by pass/fail\n"
    "limits. Chinese and English interface, a connection check, and pm3200-cli for\n"
    "the same jobs from a terminal.")
set(CPACK_PACKAGE_CONTACT "${PM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install step sees the prefix /usr (and DESTDIR): the configuration goes to /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-wqy-microhei, qt6-translations-l10n, libqt6sql6-sqlite")
# The team server: libpq and QtKeychain (also found by shlibdeps); a desktop secret store keeps
# the server's password.
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libpq5, libqt6keychain1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager | keepassxc")
# The maintainer scripts carry an edited config.ini of the layout before 1.0.1 (a plain file
# beside the program) over into the conffile.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles
    ${PROJECT_SOURCE_DIR}/packaging/debian/preinst ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
