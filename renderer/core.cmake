# Core sources and tests of the renderer.
target_sources(renderer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GLRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImmediateMode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PipelineDriver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandOff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandOffBatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeldSnapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DepthReadBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameBufferGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextureReadBack.cpp)

suite_unit_test(core_unit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/core_unit_test.cpp LIBS renderer renderer_test_support)
suite_display_test(core_display_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/core_display_test.cpp
  LIBS renderer e2e_harness gl_test_window)
suite_benchmark(core_capture_bench SOURCES ${CMAKE_SOURCE_DIR}/bench/core_capture_bench.cpp LIBS renderer gl_test_window)
