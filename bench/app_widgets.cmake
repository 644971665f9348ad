# The application's custom widgets: a hex-view frame deep inside a 1 GiB buffer.
vantor_bench(hex_view_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hex_view_bench.cpp DEPS vantor-app)
# The animated widgets' step and draw per frame.
vantor_bench(animated_widgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/animated_widgets_bench.cpp DEPS vantor-app)
# A viewport frame of the 100,000-triangle preview sphere at 980 x 625, against the renderer alone.
vantor_bench(viewport_widget_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/viewport_widget_bench.cpp
             DEPS vantor-app vantor-bench-support)
