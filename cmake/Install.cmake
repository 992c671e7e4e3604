# `cmake --install`: the phone command, the suite's and the phone's own
# programs and the demo content under PREFIX/lib/stylekit, laid out as in the
# build tree (so an installed `phone create` finds them beside itself), and
# PREFIX/bin/phone pointing at the command.
include(GNUInstallDirs)
set(STYLEKIT_INSTALL_TREE "${CMAKE_INSTALL_LIBDIR}/stylekit")

foreach(entry IN ITEMS phone:phone launcher:launcher themes:themes wallpaper:wallpaper
                      startmenu:startmenu sounds:sounds installer:phone/installer
                      irrx:phone/irrx tmail:phone/tmail start:phone/start player:phone/player)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 folder)
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION "${STYLEKIT_INSTALL_TREE}/${folder}")
  endif()
endforeach()

if(TARGET demo_content)
  set(demo "${PROJECT_BINARY_DIR}/demo")
  install(DIRECTORY "${demo}/content" DESTINATION "${STYLEKIT_INSTALL_TREE}/demo")
  install(FILES "${demo}/content.attributes" "${demo}/content.registry"
          DESTINATION "${STYLEKIT_INSTALL_TREE}/demo" OPTIONAL)
endif()

install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK \"../${STYLEKIT_INSTALL_TREE}/phone/phone\" \"\${bin}/phone\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/phone -> ../${STYLEKIT_INSTALL_TREE}/phone/phone\")
")
