# The scheme rig the fuzz targets run on: built by the fuzz build with
# clang, and by the test build for the replay of each target's inputs.
if(NOT TARGET scheme_fuzz_rig)
  add_library(scheme_fuzz_rig STATIC
    ${CMAKE_SOURCE_DIR}/fuzz/rig/SchemeRig.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/LayoutCheck.cpp)
  target_link_libraries(scheme_fuzz_rig PUBLIC simulated_programmer)
  nandalg_sees_all(scheme_fuzz_rig)
endif()
