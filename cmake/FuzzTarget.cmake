# SPDX-License-Identifier: MIT
# libFuzzer targets need clang (-fsanitize=fuzzer) while the rest builds with
# the main compiler, so each is compiled by one clang command over the sources
# it exercises, with AddressSanitizer and UBSan on. Without clang a fuzz
# directory warns and adds nothing (scripts/setup-deps.sh installs clang).
find_program(FUZZ_CLANGXX NAMES clang++ clang++-14)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# add_clang_fuzz_target(NAME target WHAT "what it reads" SOURCES ... [HEADERS ...] [LINK ...])
# Builds ${CMAKE_CURRENT_BINARY_DIR}/NAME (target NAME_target, part of all);
# HEADERS are what the sources include, so that a change rebuilds it.
function(add_clang_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;WHAT" "SOURCES;HEADERS;LINK" ${ARGN})
  set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME})
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${FUZZ_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined -I${PROJECT_SOURCE_DIR} ${ARG_SOURCES} ${ARG_LINK} -o ${fuzzer}
    DEPENDS ${ARG_SOURCES} ${ARG_HEADERS}
    COMMENT "Building the ${ARG_WHAT} fuzz target with clang"
    VERBATIM)
  add_custom_target(${ARG_NAME}_target ALL DEPENDS ${fuzzer})
endfunction()
