# GDeflate decoding speed: a Google Benchmark program (mixed corpus, largest reference vector,
# memcpy of the same sizes) and a small tool that measures any tile-stream file.
vantor_bench(gdeflate_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gdeflate_bench.cpp
             DEPS gdeflate gdeflate-test-encoder vantor-bench-support)
target_include_directories(gdeflate_bench PRIVATE "${PROJECT_SOURCE_DIR}/gdeflate/src")
target_compile_definitions(gdeflate_bench PRIVATE
  GDEFLATE_VECTORS_DIR="${PROJECT_SOURCE_DIR}/tests/data/gdeflate")
vantor_bench(gdeflate_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gdeflate_decode.cpp
             DEPS gdeflate gdeflate-test-encoder PLAIN)
