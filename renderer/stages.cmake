# The four software stages as kernels over plain records: no GL, so their
# tests build and run without linking it. Sorvex (in the renderer library)
# puts each behind its switch.
add_library(stages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Lighting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Clipping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Triangulation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Transforms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rasterizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RasterSimd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RasterOpenGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowSharing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureSampling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WrittenPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureCopy.cpp)
target_include_directories(stages PUBLIC ${CMAKE_CURRENT_LIST_DIR})
find_package(Threads REQUIRED)
target_link_libraries(stages PUBLIC Threads::Threads)

# Builders of vertices, texture copies and frame buffers for the renderer's
# tests and benchmarks (tests/test_support.h).
add_library(renderer_test_support INTERFACE)
target_include_directories(renderer_test_support INTERFACE ${CMAKE_CURRENT_LIST_DIR}/tests)
target_link_libraries(renderer_test_support INTERFACE stages)

target_sources(renderer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Sorvex.cpp ${CMAKE_CURRENT_LIST_DIR}/RasterQueue.cpp)

suite_unit_test(stages_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_lighting_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_clipping_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_triangulation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/transforms_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_rasterizer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_raster_simd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/stages_raster_gl_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/row_sharing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/texture_copy_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/texture_sampling_test.cpp
  LIBS stages renderer_test_support)

# Sorvex's switches: each stage declines when off and runs its kernel on the
# renderer's snapshot when on.
suite_unit_test(sorvex_switches_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sorvex_switches_test.cpp
  LIBS renderer renderer_test_support)

# stages_display_tests, the stages against the hardware on corvane's own
# frame, is declared with corvane (corvane/CMakeLists.txt).

suite_benchmark(stages_bench
  SOURCES ${CMAKE_SOURCE_DIR}/bench/stages_bench.cpp
  LIBS stages renderer_test_support)

# Draws the same triangles with the GL of the display (llvmpipe under
# tools/with-xvfb.sh) for comparison with stages_bench.
suite_benchmark(stages_gl_bench
  SOURCES ${CMAKE_SOURCE_DIR}/bench/stages_gl_bench.cpp
  LIBS gl_test_window)

# Stage R's worker thread against drawing on the calling thread.
suite_unit_test(raster_queue_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/raster_queue_test.cpp
  LIBS renderer renderer_test_support)
