# The toolkit's frame time for the asset table's worst case.
vantor_bench(ui_table_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_table_bench.cpp DEPS vantor-ui vantor-bench-support)
