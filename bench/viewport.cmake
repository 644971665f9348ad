# Preview rendering on the GPU (lavapipe on machines without one): time to the first frame of a
# 100,000-triangle skinned model at 1280 x 720, and the time of each further frame.
vantor_bench(viewport_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/viewport_bench.cpp DEPS vantor-viewport vantor-bench-support)
