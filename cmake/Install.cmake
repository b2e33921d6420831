# What `cmake --install` puts under its prefix (DESTDIR honoured): the game and its match runner in
# bin/, the data in share/vellmoor/ (the game finds it from its bin/), the desktop entry, its icons
# and metainfo, and the lobby service with its system unit. Nothing installed names the build tree.
include(GNUInstallDirs)
set(VELLMOOR_APP_ID org.vellmoor.Vellmoor)
set(desktop_sources ${CMAKE_SOURCE_DIR}/content/desktop)

install(TARGETS vellmoor vellmoor-sim vellmoor-lobbyd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The content build's WAVE files and the packer's sources are steps on the way, not data.
install(DIRECTORY ${VELLMOOR_DATA_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vellmoor
        PATTERN sources EXCLUDE PATTERN sounds EXCLUDE)

install(FILES ${desktop_sources}/${VELLMOOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_sources}/${VELLMOOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon at the sizes desktops look for, drawn from its SVG source, and the source as the scalable one.
set(icon_svg ${CMAKE_SOURCE_DIR}/content/icon/vellmoor.svg)
set(icon_pngs "")
foreach(size 16 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${VELLMOOR_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
        DEPENDS ${icon_svg} VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(desktop-icons ALL DEPENDS ${icon_pngs})
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VELLMOOR_APP_ID}.svg)

# The unit starts the service from where this install puts it: the prefix is known only when
# `cmake --install` runs (its --prefix may differ from the configured one).
install(CODE "
    set(unit_source [[${CMAKE_SOURCE_DIR}/Tools/LobbyService/vellmoor-lobbyd.service]])
    set(unit_bindir [[${CMAKE_INSTALL_BINDIR}]])
    include([[${CMAKE_SOURCE_DIR}/cmake/InstallUnit.cmake]])
")

if(VELLMOOR_TESTS)
    # The desktop entry and the metainfo as the desktops' own checks read them.
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
    find_program(APPSTREAMCLI appstreamcli REQUIRED)
    add_test(NAME desktop_files
             COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/tests/validate-desktop-files.sh ${DESKTOP_FILE_VALIDATE}
                     ${APPSTREAMCLI} ${desktop_sources}/${VELLMOOR_APP_ID}.desktop
                     ${desktop_sources}/${VELLMOOR_APP_ID}.metainfo.xml)
    set_tests_properties(desktop_files PROPERTIES LABELS install)
    # An install into a temporary prefix, started from there. Every build type installs files
    # that name neither tree (the debug information's paths are mapped); CI runs it in the
    # optimised tree, where the game is built as players build it.
    add_test(NAME installed_game
             COMMAND ${VELLMOOR_WITH_DISPLAY} bash ${CMAKE_SOURCE_DIR}/cmake/tests/installed-game.sh
                     ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
    set_tests_properties(installed_game PROPERTIES LABELS "install;optimised;optimised-only")
    # The optimised tree builds only what its tests need: this one installs the game whole.
    add_dependencies(optimised-tests vellmoor vellmoor-sim vellmoor-lobbyd desktop-icons)
endif()
