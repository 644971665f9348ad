# Shared pieces of the benchmarks (the benchmark model, the plain-write baseline, the mixed
# corpus of the decoding benchmarks, the preview's sphere model).
add_library(vantor-bench-support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/bench_model.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/support/bench_corpus.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/support/preview_sphere.cpp)
target_include_directories(vantor-bench-support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(vantor-bench-support PUBLIC vantor-model vantor-texture benchmark::benchmark)
vantor_warnings(vantor-bench-support)
