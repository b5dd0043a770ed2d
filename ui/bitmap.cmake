# The BMP reader of the root diagram. It needs no window toolkit, so the fuzz
# targets and display-less builds include this file on its own.
include_guard(GLOBAL)

add_library(firtree_bitmap STATIC ${CMAKE_CURRENT_LIST_DIR}/bitmap.cpp)
add_library(firtree::bitmap ALIAS firtree_bitmap)
target_link_libraries(firtree_bitmap PUBLIC firtree::calc)
