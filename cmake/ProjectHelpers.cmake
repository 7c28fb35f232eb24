# SPDX-License-Identifier: MIT
include(GoogleTest)

# Warnings for our own targets only: link `project_warnings` privately.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion $<$<BOOL:${YARRO_WERROR}>:-Werror>)
if(YARRO_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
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
