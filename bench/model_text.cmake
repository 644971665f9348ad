vantor_bench(model_text_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model_text_bench.cpp
             DEPS vantor-model vantor-bench-support)
