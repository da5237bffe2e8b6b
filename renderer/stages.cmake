# Sorvex and its four stages: sources, tests and benchmarks.
target_sources(renderer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Sorvex.cpp)
