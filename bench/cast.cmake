vantor_bench(cast_write_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cast_write_bench.cpp
             DEPS vantor-model vantor-bench-support)
