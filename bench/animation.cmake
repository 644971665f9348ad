vantor_bench(animation_cast_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/animation_cast_bench.cpp
             DEPS vantor-animation vantor-bench-support)
