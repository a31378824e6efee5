# Common settings for every target of the project.

set(OSTREL_WARNINGS -Wall -Wextra)

if(OSTREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ostrel_subfolders(): adds every sub-folder of the current folder that has a
# CMakeLists.txt (one folder of suites or benchmarks per area).
macro(ostrel_subfolders)
  file(GLOB _ostrel_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_ostrel_dir IN LISTS _ostrel_dirs)
    if(IS_DIRECTORY ${_ostrel_dir} AND EXISTS ${_ostrel_dir}/CMakeLists.txt)
      add_subdirectory(${_ostrel_dir})
    endif()
  endforeach()
endmacro()

# ostrel_library(<target> [SHARED] [DIR <dir>] [EXCLUDE <regex>] [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Builds every .cpp/.c of the folder (not its sub-folders) into one library.
function(ostrel_library target)
  cmake_parse_arguments(ARG "SHARED;UI" "DIR;EXCLUDE;OUTPUT_NAME" "PUBLIC_DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  list(APPEND srcs ${ARG_SOURCES})
  if(ARG_SHARED)
    add_library(${target} SHARED ${srcs})
  else()
    add_library(${target} STATIC ${srcs})
  endif()
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  target_compile_options(${target} PRIVATE ${OSTREL_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_UI)
    target_link_libraries(${target} PUBLIC ${wxWidgets_LIBRARIES})
    target_precompile_headers(${target} PRIVATE <wx/wx.h> <string> <vector> <memory>)
  endif()
endfunction()

# ostrel_test(<name> [UI [WINDOW_MANAGER]] [TIMEOUT s] SOURCES ... LIBS ... [DEPENDS targets built first])
# One GoogleTest executable; UI tests use the wx test main and must run under X.
# WINDOW_MANAGER runs the test on an X display of its own under openbox.
function(ostrel_test name)
  if(NOT OSTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "UI;WINDOW_MANAGER" "TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  if(ARG_UI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ostrel_test_ui_main)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ostrel_test_main)
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(ARG_WINDOW_MANAGER)
    add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/support/under-openbox.sh
      $<TARGET_FILE:${name}> --gtest_color=no WORKING_DIRECTORY ${OSTREL_BIN_DIR})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${OSTREL_BIN_DIR})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "OSTREL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};OSTREL_BIN_DIR=${OSTREL_BIN_DIR}")
  if(ARG_UI)
    set_tests_properties(${name} PROPERTIES LABELS ui)
  else()
    # Plain tests also fail on leaks; window tests cannot (the toolkit keeps
    # process-lifetime allocations). The leak checker does not follow the C
    # library's dynamic thread-local blocks: with this toolchain's runtime it
    # reads a stale slot of the thread-local table at exit and crashes.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0")
  endif()
endfunction()

# Fuzz build (clang): every library is instrumented; fuzz targets link libFuzzer.
if(OSTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "OSTREL_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  # Undefined behaviour stops the run as in the sanitizer build, instead of a line in a log.
  # -O1 as libFuzzer builds usually are: extraction and matching runs would
  # otherwise take seconds each.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_all)
endif()

# ostrel_fuzz(<name> SOURCES ... LIBS ... [SEEDS <seed-maker sources>] [RUNS n] [MAX_LEN bytes])
# Builds fuzz_<name> (a libFuzzer target) into <build>/fuzz/. With SEEDS, also
# builds seeds_<name>, a program that writes a seed corpus into the folder
# given as its only argument. scripts/run-fuzz.sh runs every target for a
# bounded number of runs over its seeds: RUNS lowers that number for a target
# whose every run is heavy, MAX_LEN raises the input size from 4096 bytes.
function(ostrel_fuzz name)
  if(NOT OSTREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS;MAX_LEN" "SOURCES;LIBS;SEEDS" ${ARGN})
  foreach(option RUNS MAX_LEN)
    string(TOLOWER ${option} file)
    if(ARG_${option})
      file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.${file} "${ARG_${option}}\n")
    else()
      file(REMOVE ${CMAKE_BINARY_DIR}/fuzz/${name}.${file})
    endif()
  endforeach()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_all fuzz_${name})
  if(ARG_SEEDS)
    add_executable(seeds_${name} ${ARG_SEEDS})
    target_link_libraries(seeds_${name} PRIVATE ${ARG_LIBS})
    set_target_properties(seeds_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_all seeds_${name})
  endif()
endfunction()

# ostrel_bench(<name> [OWN_MAIN] SOURCES ... LIBS ...): one Google Benchmark
# program; OWN_MAIN for a program that starts what it needs (windows) itself.
function(ostrel_bench name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${OSTREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  endif()
endfunction()
