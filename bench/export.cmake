# The export of 1000 mixed assets from a fake install (assets/s, MB/s, CPU use, the pool's busy
# share, the scheduler's own cost, memcpy as the floor), and preview loading of a BC7 image, a
# 100,000-triangle model with its textures and a material.
vantor_bench(export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/export_bench.cpp
             DEPS duskreaver duskreaver-fixtures vantor-bench-support)
vantor_bench(preview_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/preview_bench.cpp
             DEPS duskreaver duskreaver-fixtures vantor-bench-support)
