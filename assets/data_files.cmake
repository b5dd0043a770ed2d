# Where the programs find their data files: a small library with no window
# toolkit, linked by the window's help and by firtree-calc's report. The
# installed data directory is given relative to the executables' directory, so
# an installation works in whatever prefix it ends up in.
include_guard(GLOBAL)

set(FIRTREE_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/firtree)
file(RELATIVE_PATH FIRTREE_DATA_DIR_FROM_BINDIR
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/firtree)

add_library(firtree_data_files STATIC ${CMAKE_CURRENT_LIST_DIR}/data_files.cpp)
add_library(firtree::data_files ALIAS firtree_data_files)
target_include_directories(firtree_data_files PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(firtree_data_files PUBLIC cxx_std_20)
target_link_libraries(firtree_data_files PRIVATE firtree::options)
target_compile_definitions(firtree_data_files
  PRIVATE FIRTREE_DATA_DIR_FROM_BINDIR="${FIRTREE_DATA_DIR_FROM_BINDIR}")

# The build tree's data files are in <build>/data and its programs one folder
# below <build>; a link gives them the installed layout's data directory too.
cmake_path(ABSOLUTE_PATH FIRTREE_DATA_DIR_FROM_BINDIR
  BASE_DIRECTORY ${CMAKE_BINARY_DIR}/app NORMALIZE OUTPUT_VARIABLE _firtree_build_data_link)
cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${_firtree_build_data_link} NORMALIZE _firtree_in_build)
if(_firtree_in_build AND NOT EXISTS ${_firtree_build_data_link})
  cmake_path(GET _firtree_build_data_link PARENT_PATH _firtree_link_parent)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/data ${_firtree_link_parent})
  file(CREATE_LINK ${CMAKE_BINARY_DIR}/data ${_firtree_build_data_link} SYMBOLIC)
endif()
