# PNG encoding speed and size of the texture library against libpng at its default settings.
pkg_check_modules(BENCH_LIBPNG REQUIRED IMPORTED_TARGET libpng)
vantor_bench(texture_png_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/texture_png_bench.cpp
             DEPS vantor-texture PkgConfig::BENCH_LIBPNG)
