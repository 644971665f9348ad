# The program under Xvfb (small measuring tools, need Xvfb): the time from start to the first
# splash frame, and the CPU it uses at rest with its main window unfocused and focused.
foreach(tool program_start_bench program_idle_bench)
  vantor_bench(${tool} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${tool}.cpp DEPS vantor-testing fmt::fmt PLAIN)
  target_compile_definitions(${tool} PRIVATE TALVEX_PATH="$<TARGET_FILE:talvex>")
  add_dependencies(${tool} talvex)
endforeach()
