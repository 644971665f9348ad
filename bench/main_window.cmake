# The program's main window: one frame (view, layout and drawing) over a million assets.
vantor_bench(main_window_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main_window_bench.cpp DEPS duskreaver vantor-app
             vantor-bench-support)
