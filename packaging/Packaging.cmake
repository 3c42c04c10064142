# Installing Parlowin like a desktop program, and its Debian package:
#   cmake --build build --target parlowin parlowin-tsenc && (cd build && cpack -G DEB)
# builds build/parlowin_<version>_amd64.deb. Included by the top-level CMakeLists.

include(GNUInstallDirs)
set(PARLOWIN_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

# The icon travels inside the program, so a run from the build tree shows it as
# well as an installed one: the windows' icon and the web pages' tab icon.
qt_add_resources(parlowin_core parlowin_icons
    PREFIX /parlowin
    BASE ${PARLOWIN_PACKAGING_DIR}/icons
    FILES ${PARLOWIN_PACKAGING_DIR}/icons/parlowin-48.png
          ${PARLOWIN_PACKAGING_DIR}/icons/parlowin-128.png)

install(TARGETS parlowin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET parlowin-tsenc)
    install(TARGETS parlowin-tsenc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Shipped files, where app/ShippedFiles finds them beside the installed program.
set(PARLOWIN_SHARE ${CMAKE_INSTALL_DATADIR}/parlowin)
file(GLOB PARLOWIN_DEMO_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/demo/*.scn ${CMAKE_SOURCE_DIR}/demo/*.wav)
install(FILES ${PARLOWIN_DEMO_FILES} DESTINATION ${PARLOWIN_SHARE}/demo)
# The help pages, whatever the folder holds; the glob notices pages that arrive later.
file(GLOB_RECURSE PARLOWIN_HELP_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*)
if(PARLOWIN_HELP_FILES)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/help/ DESTINATION ${PARLOWIN_SHARE}/help)
endif()

# Menu entry, icons, software-centre description, manual pages, modem rule.
install(FILES ${PARLOWIN_PACKAGING_DIR}/parlowin.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PARLOWIN_PACKAGING_DIR}/org.parlowin.parlowin.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 128)
    install(FILES ${PARLOWIN_PACKAGING_DIR}/icons/parlowin-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME parlowin.png)
endforeach()
install(FILES ${PARLOWIN_PACKAGING_DIR}/icons/parlowin.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The user service that runs it without a desktop session (parlowin.service).
install(FILES ${PARLOWIN_PACKAGING_DIR}/parlowin.service
    DESTINATION lib/systemd/user)

# Debian keeps manual pages compressed.
set(PARLOWIN_MAN_PAGES)
foreach(page parlowin.1 parlowin-tsenc.1)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND gzip -9 -n -c ${PARLOWIN_PACKAGING_DIR}/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
        DEPENDS ${PARLOWIN_PACKAGING_DIR}/${page}
        VERBATIM)
    list(APPEND PARLOWIN_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(parlowin_man_pages ALL DEPENDS ${PARLOWIN_MAN_PAGES})
add_dependencies(parlowin parlowin_man_pages)
install(FILES ${PARLOWIN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# udev reads rules from /lib on Debian 12; with its merged /usr that is /usr/lib too.
set(PARLOWIN_UDEV_RULES_DIR /lib/udev/rules.d CACHE PATH "Where the udev rule is installed")
install(FILES ${PARLOWIN_PACKAGING_DIR}/70-parlowin-voice-modems.rules
    DESTINATION ${PARLOWIN_UDEV_RULES_DIR})

set(CPACK_PACKAGE_NAME parlowin)
set(CPACK_PACKAGE_VENDOR "Parlowin")
set(CPACK_PACKAGE_CONTACT "Parlowin maintainers <maintainers@parlowin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telephone call recorder and answering machine")
set(CPACK_PACKAGE_DESCRIPTION
    "Parlowin records the calls on one to four telephone lines through voice modems
beside ordinary phones, and answers calls nobody picks up with a greeting and a
message. A desktop program with a journal, the recent and unheard recordings and
a player, in English, Simplified and Traditional Chinese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The catalogue's database driver is a plugin Qt loads at run time, which
# dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# The player and the greeting recorder play and record through a sound server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, qt6-translations-l10n")
include(CPack)

# The desktop files as the tools that read them see them (no root needed).
add_test(NAME packaging_files COMMAND ${PARLOWIN_PACKAGING_DIR}/check-files.sh)
set_tests_properties(packaging_files PROPERTIES LABELS packaging)
