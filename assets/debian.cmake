# What a Debian package holds besides the programs: the copyright file and the
# changelog in the documentation folder, and the lintian overrides (each with
# its reason). Installed by every install, so the package and a plain install
# hold the same files.
include_guard(GLOBAL)

find_program(GZIP_EXECUTABLE gzip REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
  ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${GZIP_EXECUTABLE} -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(firtree_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
