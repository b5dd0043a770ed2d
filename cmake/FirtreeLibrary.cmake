# firtree_library(<name> SOURCES <file>... [PUBLIC <dep>...] [PRIVATE <dep>...])
#
# The static library firtree_<name> of one folder, with its alias
# firtree::<name>: headers included from the repository root ("calc/fields.h"),
# C++20, the project's compile options, and position-independent code, since
# the libraries also end up inside the Python module's shared object.
function(firtree_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "firtree_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(target firtree_${name})
  add_library(${target} STATIC ${arg_SOURCES})
  add_library(firtree::${name} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC firtree::options ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
