# Sorvex and its four stages: sources, tests and benchmarks.
target_sources(renderer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Sorvex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lighting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clipping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Triangulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rasterizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RasterSimd.cpp)

suite_unit_test(stages_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_lighting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_clipping_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_triangulation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_rasterizer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_raster_simd_test.cpp
  LIBS renderer)

# stages_display_tests, the stages against the hardware on corvane's own
# frame, is declared with corvane (corvane/CMakeLists.txt).

suite_benchmark(stages_bench
  SOURCES ${CMAKE_SOURCE_DIR}/bench/stages_bench.cpp
  LIBS renderer)

# Draws the same triangles with the GL of the display (llvmpipe under
# tools/with-xvfb.sh) for comparison with stages_bench.
suite_benchmark(stages_gl_bench
  SOURCES ${CMAKE_SOURCE_DIR}/bench/stages_gl_bench.cpp
  LIBS gl_test_window)
