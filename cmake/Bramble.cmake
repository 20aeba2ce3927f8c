# Build helpers shared by every module.
#
#   bramble_add_module(<target> [DEPS libs...] [PRIVATE_DEPS libs...] [SUBDIRS dirs...])
#     A static library of every .cpp in the calling folder (and the named sub-folders).
#     Headers are included as "<folder under src>/<file>.h", e.g. "core/utf8.h".
#
#   bramble_add_tests(<name> [LIBS libs...] [LABELS labels...])
#     A GoogleTest executable <name>_tests of every .cpp in the calling folder, registered with
#     CTest under the given label (default "unit"; one label: "tsan" marks the unit tests that
#     also run under the thread sanitizer).
#
#   bramble_add_fuzz(<name> SOURCE <file> CORPUS <dir> [LIBS libs...])
#     A fuzz target with the libFuzzer entry point. Normally built as a replay driver that runs the
#     entry point over every file of its corpus (CTest label "fuzz-replay"); with BRAMBLE_FUZZ on
#     (clang) it is also linked with -fsanitize=fuzzer as <name>_fuzzer for real fuzzing.
#
#   bramble_add_benchmark(<name> SOURCES files... [LIBS libs...])
#     A Google Benchmark executable; not part of CTest.

function(bramble_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wshadow=local)
    else()
      target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
    endif()
    if(BRAMBLE_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

function(bramble_add_module target)
  cmake_parse_arguments(M "" "" "DEPS;PRIVATE_DEPS;SUBDIRS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS M_SUBDIRS)
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${patterns})
  if(NOT srcs)
    # Headers only (so far): an interface library carries the include path and dependencies.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS} Threads::Threads)
    return()
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${M_DEPS} Threads::Threads PRIVATE ${M_PRIVATE_DEPS})
  bramble_warnings(${target})
endfunction()

function(bramble_add_tests name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  bramble_warnings(${name}_tests)
  gtest_discover_tests(${name}_tests
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(bramble_add_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  bramble_warnings(${name}_replay)
  add_test(NAME fuzz_replay_${name} COMMAND ${name}_replay ${F_CORPUS})
  set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS fuzz-replay)
  if(BRAMBLE_FUZZ)
    add_executable(${name}_fuzzer ${F_SOURCE})
    target_link_libraries(${name}_fuzzer PRIVATE ${F_LIBS})
    target_include_directories(${name}_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()

function(bramble_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT BRAMBLE_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools)
  bramble_warnings(${name})
endfunction()
