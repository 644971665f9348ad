# Member reading from a fake install: a 64 MiB tile-stream member read whole, against decoding
# the same pages into a reused buffer and memcpy, in one run.
vantor_bench(member_read_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/member_read_bench.cpp
             DEPS duskreaver duskreaver-fixtures vantor-bench-support)
