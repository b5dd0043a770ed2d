# Compile options every firtree target links: warnings, and the floating-point
# rules the calculation depends on (no contraction into fused operations, no
# fast-math reassociation).
add_library(firtree_options INTERFACE)
add_library(firtree::options ALIAS firtree_options)
target_compile_options(firtree_options INTERFACE
  -Wall -Wextra -Wpedantic
  $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off>
  $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-fast-math>)
