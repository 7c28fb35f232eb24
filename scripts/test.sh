#!/bin/sh
# The whole test run from a fresh clone: packages, configure, build on every
# core, every test. Prints ctest's summary; exits non-zero when anything fails.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup-deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
JOBS="$(nproc)"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYARRO_WERROR=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure --timeout 300
