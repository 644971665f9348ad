# The game's asset manager: load, search and table cells on generated installs of 10k to 1M
# entries (written once into bench-data/ of the build folder).
vantor_bench(asset_manager_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/asset_manager_bench.cpp
             DEPS duskreaver duskreaver-fixtures fmt::fmt)
target_compile_definitions(asset_manager_bench PRIVATE
  VANTOR_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/bench-data")
