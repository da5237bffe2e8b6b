# Helpers that every subsystem uses to declare its tests.
#
#   suite_unit_test(NAME SOURCES ... LIBS ...)
#       GoogleTest binary that needs no display.
#   suite_display_test(NAME SOURCES ... LIBS ...)
#       GoogleTest binary whose every test runs inside its own private Xvfb
#       display (GL-context tests and end-to-end tests), so that ctest -j2 never
#       shares a display and nothing opens on a person's desktop.
#
# Test binaries see SUITE_BINARY_DIR (where the programs are built) and
# SUITE_ARTIFACT_DIR (where failing picture comparisons write got/want/diff).

set(SUITE_ARTIFACT_DIR "${CMAKE_BINARY_DIR}/test-artifacts")
set(SUITE_WITH_XVFB "${CMAKE_SOURCE_DIR}/tools/with-xvfb.sh")

function(_suite_test kind name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(SUITE_SANITIZE)
    # The end-to-end harness waits up to 4 times longer there (timeScale).
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    SUITE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SUITE_ARTIFACT_DIR="${SUITE_ARTIFACT_DIR}")
  set(props ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(kind STREQUAL "display")
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${SUITE_WITH_XVFB}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS display ${props})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS unit ${props})
  endif()
endfunction()

function(suite_unit_test name)
  _suite_test(unit ${name} ${ARGN})
endfunction()

function(suite_display_test name)
  _suite_test(display ${name} ${ARGN})
endfunction()

#   suite_benchmark(NAME SOURCES ... LIBS ...)
#       Google Benchmark binary (built when SUITE_BENCH is on; never run as a test).
function(suite_benchmark name)
  if(NOT SUITE_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
endfunction()

#   suite_fuzzer(NAME SOURCES ... LIBS ... CORPUS dir [DICT file])
#       libFuzzer target, built only in the SUITE_FUZZ configuration (clang).
#       Each is listed in fuzzers.txt as "name<TAB>corpus<TAB>dictionary" (the
#       dictionary may be empty); tools/check.sh runs every listed fuzzer for a
#       bounded time from its seed corpus, tools/fuzz-campaign.sh for minutes.
function(suite_fuzzer name)
  if(NOT SUITE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  file(APPEND "${CMAKE_BINARY_DIR}/fuzzers.txt" "${name}\t${F_CORPUS}\t${F_DICT}\n")
endfunction()
