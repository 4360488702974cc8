# Installation, desktop integration and the Debian package.
#
#   <prefix>/lib/pm3200/    the program with its default config.ini and the HTML help (the
#                           program reads config.ini and finds its help beside its executable)
#   <prefix>/bin/pm3200     a launcher that starts it from there
#   <prefix>/share/         the desktop entry, the icon (SVG and PNG sizes) and the metainfo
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

install(TARGETS pm3200 RUNTIME DESTINATION ${PM_INSTALL_APPDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/config.ini ${PM_HELP_PAGES}
        DESTINATION ${PM_INSTALL_APPDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/pm3200.sh DESTINATION bin RENAME pm3200)
if(TARGET pm3200-cli)
    install(TARGETS pm3200-cli RUNTIME DESTINATION bin)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${PM_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${PM_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/scalable/apps/pm3200.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/pm3200.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# The programs a package holds; scripts/package-check.sh builds only these.
add_custom_target(pm3200_packaged)
add_dependencies(pm3200_packaged pm3200)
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
set(CPACK_PACKAGE_DESCRIPTION
    "Downloads the measurements stored in a handheld optical power meter over its USB-serial\n"
    "line into an editable table; deletes records in the meter and sets its clock; saves,\n"
    "reopens, charts, exports and prints them. Chinese and English interface.")
set(CPACK_PACKAGE_CONTACT "PM3200 developers <pm3200@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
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
include(CPack)
