# GPU conversion throughput on the machine's Vulkan device (lavapipe in CI).
vantor_bench(gpu_convert_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_convert_bench.cpp DEPS vantor-texture vantor-gpu)
