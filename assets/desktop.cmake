# Desktop integration: the icon in the hicolor theme, the .desktop entry and
# the AppStream metainfo, all under the one application id. The entry starts
# the program in the installed data directory, where it finds "1.bmp"; it is
# written when it is installed, from the prefix actually installed to
# (`cmake --install build --prefix ~/.local` gives ~/.local/bin/firtree).
set(FIRTREE_APP_ID io.github.firtree.Firtree)
set(FIRTREE_RELEASE_DATE 2026-12-15)

# The icon as PNG, exported from the same pixels the window shows.
add_executable(export_icon ${CMAKE_CURRENT_LIST_DIR}/export_icon.cpp)
target_include_directories(export_icon PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(export_icon PRIVATE Qt6::Gui firtree::options)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/export_icon.cpp APPEND PROPERTY OBJECT_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/firtree_icon.xpm)
set(FIRTREE_ICON_PNG ${CMAKE_BINARY_DIR}/desktop/${FIRTREE_APP_ID}.png)
add_custom_command(
  OUTPUT ${FIRTREE_ICON_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:export_icon> ${FIRTREE_ICON_PNG}
  DEPENDS export_icon
  COMMENT "Exporting the program's icon as PNG"
  VERBATIM)
add_custom_target(firtree_icon_png ALL DEPENDS ${FIRTREE_ICON_PNG})

configure_file(${CMAKE_CURRENT_LIST_DIR}/${FIRTREE_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/desktop/${FIRTREE_APP_ID}.metainfo.xml @ONLY)

install(FILES ${FIRTREE_ICON_PNG}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
# At install time CMAKE_INSTALL_PREFIX is the prefix installed to; the package
# build installs with its own prefix (/usr) into a staging DESTDIR.
install(CODE "
  set(FIRTREE_APP_ID ${FIRTREE_APP_ID})
  set(FIRTREE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(FIRTREE_INSTALL_FULL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/firtree\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/${FIRTREE_APP_ID}.desktop.in\"
    \"${CMAKE_BINARY_DIR}/desktop/installed/${FIRTREE_APP_ID}.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
    TYPE FILE FILES \"${CMAKE_BINARY_DIR}/desktop/installed/${FIRTREE_APP_ID}.desktop\")
")
install(FILES ${CMAKE_BINARY_DIR}/desktop/${FIRTREE_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
