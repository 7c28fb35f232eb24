# SPDX-License-Identifier: MIT
include(GoogleTest)

# Warnings for our own targets only: link `project_warnings` privately.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion $<$<BOOL:${YARRO_WERROR}>:-Werror>)
# Sanitized build (scripts/test.sh --sanitize): every target of ours is
# compiled and linked with ASan and UBSan, and undefined behaviour stops the
# program instead of printing and going on, so that a test fails on it.
# With the sanitizers' checks inlined, gcc 12 takes parts of <regex> for
# read before being set (-Wmaybe-uninitialized); the plain build keeps that
# warning for our code.
if(YARRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_compile_options(project_warnings INTERFACE -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()

# The environment every test runs in: Qt without a display, and the web
# engine allowed to run as root without its sandbox and without a GPU.
# Qt and the programs keep runtime files (the single-instance lock among
# them) in XDG_RUNTIME_DIR: a directory of the build's, so that no test
# leaves anything in /tmp.
set(PROJECT_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${PROJECT_TEST_RUNTIME_DIR})
file(CHMOD ${PROJECT_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(PROJECT_TEST_ENVIRONMENT
  XDG_RUNTIME_DIR=${PROJECT_TEST_RUNTIME_DIR}
  QT_QPA_PLATFORM=offscreen
  QTWEBENGINE_DISABLE_SANDBOX=1
  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox"
  QT_LOGGING_RULES=qt.webenginecontext.debug=false)
# Sanitized, the tests (and the programs they start, which inherit the
# environment) read the sanitizers' options from here; leaks inside the web
# engine, fontconfig and libdbus are suppressed by the one list in
# scripts/sanitize/lsan.supp, never leaks of ours. The one check turned off,
# new_delete_type_mismatch, fires inside the web engine (it frees objects of
# its own with a smaller size than it made them, in the library alone) and
# cannot be suppressed by library; in our code the compiler's
# -Wdelete-non-virtual-dtor finds that fault instead.
if(YARRO_SANITIZE)
  set(PROJECT_SANITIZE_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/scripts/sanitize/lsan.supp)
  list(APPEND PROJECT_TEST_ENVIRONMENT
    ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1:new_delete_type_mismatch=0
    LSAN_OPTIONS=suppressions=${PROJECT_SANITIZE_SUPPRESSIONS}:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()

# add_project_test(NAME name SOURCES ... [LIBS ...] [ENVIRONMENT ...] [TIMEOUT s] [OWN_MAIN])
# One GoogleTest executable; its tests are discovered when ctest runs, so
# building never starts a test binary. OWN_MAIN: the sources bring main()
# (a Qt test that must make its application object first).
function(add_project_test)
  cmake_parse_arguments(ARG "OWN_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock project_warnings)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${ARG_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  # The environment goes in front of the test as `cmake -E env ...`, for the
  # discovery run as for every test. (As a test property it would not
  # survive: the discovered tests' properties are flattened into one list,
  # and every entry after the first would be read as a property name.)
  set_property(TARGET ${ARG_NAME} PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env ${PROJECT_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
