# Helpers shared by every library folder.

# Warning flags for the project's own targets.
function(vantor_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Wimplicit-fallthrough
    # Designated initializers may leave members at their defaults.
    -Wno-missing-field-initializers
    # GCC 12 reports false positives of these inside fmt and the standard library at -O2/-O3.
    -Wno-stringop-overflow -Wno-restrict)
  if(VANTOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vantor_source_count(<target> <variable>): how many C++ sources <target> has so far.
function(vantor_source_count target variable)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc)$")
  list(LENGTH sources count)
  set(${variable} ${count} PARENT_SCOPE)
endfunction()

# vantor_pch(<target> <headers...>)
#
# Precompiles the standard library headers most sources use and the given headers (public headers
# that most of the target's sources include) into one header each source of <target> starts
# with, so the sources do not parse them again. Off with -DVANTOR_PCH=OFF.
function(vantor_pch target)
  # A precompiled header costs about as much as parsing its headers once or twice: worth it from
  # three compile units (sources, or unity units of them).
  vantor_source_count(${target} units)
  if(VANTOR_UNITY AND units GREATER_EQUAL 4)
    math(EXPR units "(${units} + ${VANTOR_UNITY_BATCH} - 1) / ${VANTOR_UNITY_BATCH}")
  endif()
  if(VANTOR_PCH AND units GREATER_EQUAL 3)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <chrono> <cstdint> <cstring> <filesystem> <functional> <map> <memory> <optional>
      <string> <string_view> <variant> <vector> ${ARGN})
  endif()
endfunction()

# vantor_unity(<target>)
#
# Compiles the sources of <target> a few to a unit (from four sources on): they share most of
# their headers and templates, which each unit then parses and instantiates once. Names at file
# scope (in anonymous namespaces too) must then differ between the sources of one target.
function(vantor_unity target)
  vantor_source_count(${target} count)
  if(VANTOR_UNITY AND count GREATER_EQUAL 4)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTOR_UNITY_BATCH})
  endif()
endfunction()

# vantor_test_code(<target> [PCH <headers...>])
#
# Marks <target> as test code (a test program or a test-only library) and compiles it for build
# speed: in optimized builds at -O1 (the libraries under test keep the build's own level), with
# GoogleTest and the given headers precompiled (vantor_pch), and a few sources to a unit
# (vantor_unity).
function(vantor_test_code target)
  cmake_parse_arguments(ARG "" "" "PCH" ${ARGN})
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  # GCC 12 at -O1 reports std::string members of aggregates built in lambdas as maybe
  # uninitialized, depending on which sources share a unit; the libraries keep the warning.
  target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  vantor_pch(${target} <gtest/gtest.h> ${ARG_PCH})
  vantor_unity(${target})
endfunction()

# vantor_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
#
# Builds the library of the current folder: sources in src/*.cpp (and src/**/*.cpp), public
# headers in include/. A folder with no sources becomes an INTERFACE library. The target is
# named after the folder (vantor-model) with the alias vantor::model.
function(vantor_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp"
       "${CMAKE_CURRENT_SOURCE_DIR}/src/*.c")
  string(REGEX REPLACE "^vantor-" "" short "${name}")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
                                       PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    vantor_warnings(${name})
    vantor_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  add_library(vantor::${short} ALIAS ${name})
endfunction()

# vantor_tests(<library> [DEPS <targets...>] [PCH <headers...>])
#
# Builds tests/*_test.cpp of the current folder into one GoogleTest program
# <library>-tests and registers each test case with CTest under the label `unit`. A test that
# needs other labels (e.g. no_sanitizer) is registered with add_test/set_tests_properties, since
# gtest_discover_tests would split a list of labels.
function(vantor_tests library)
  cmake_parse_arguments(ARG "" "" "DEPS;PCH" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  set(exe ${library}-tests)
  add_executable(${exe} ${tests})
  target_link_libraries(${exe} PRIVATE ${library} vantor-testing ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${exe} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  vantor_warnings(${exe})
  vantor_test_code(${exe} PCH ${ARG_PCH})
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES LABELS unit ENVIRONMENT "VANTOR_TEST_OUTPUT_DIR=${VANTOR_TEST_OUTPUT_DIR}")
endfunction()

# vantor_xvfb_tests(<program> [LEAK_CHECK] <cases...>)
#
# Registers each case of <program> that drives real windows under an Xvfb server the case starts
# itself, as a CTest test of its own (labels `unit` and `xvfb`): with a TIMEOUT, so that a hung
# case ends within minutes rather than at CTest's default of 25 (each step of such a case waits
# at most a minute; the sanitizers make everything slower), and without the leak check unless
# LEAK_CHECK is given (the system libraries SDL loads for X11 and D-Bus keep a few blocks until
# exit, some from libraries already unloaded, so no suppression can name them).
if(VANTOR_SANITIZE OR VANTOR_SANITIZE_THREAD)
  set(VANTOR_XVFB_TEST_TIMEOUT 900)
else()
  set(VANTOR_XVFB_TEST_TIMEOUT 300)
endif()
function(vantor_xvfb_tests program)
  cmake_parse_arguments(ARG "LEAK_CHECK" "" "" ${ARGN})
  foreach(case IN LISTS ARG_UNPARSED_ARGUMENTS)
    add_test(NAME ${case} COMMAND ${program} --gtest_filter=${case})
    set_tests_properties(${case} PROPERTIES LABELS "unit;xvfb" TIMEOUT ${VANTOR_XVFB_TEST_TIMEOUT}
      ENVIRONMENT "VANTOR_TEST_OUTPUT_DIR=${VANTOR_TEST_OUTPUT_DIR}")
    if(NOT ARG_LEAK_CHECK)
      set_tests_properties(${case} PROPERTIES
        ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0:abort_on_error=1")
    endif()
  endforeach()
endfunction()

# vantor_embed(<target> <symbol> <file>)
#
# Embeds <file> unchanged into <target> as `extern const unsigned char <symbol>[]` and
# `extern const std::size_t <symbol>_size`, regenerated whenever the file changes.
function(vantor_embed target symbol file)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed/${symbol}.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
    DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake"
    COMMENT "Embedding ${symbol}" VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # A large array of its own: kept out of unity units, which would compile it again on every change.
  set_source_files_properties("${out}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
