vantor_bench(fbx_write_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fbx_write_bench.cpp
             DEPS vantor-model vantor-bench-support)
