#!/bin/sh
# The whole test run from a fresh clone: packages, configure, build on every
# core, every test. Prints ctest's summary; exits non-zero when anything fails.
#
# --sanitize: the same run in a build directory of its own (build-sanitize,
# or SANITIZE_BUILD_DIR) with AddressSanitizer and UBSan on; the tests, and
# the programs they start, run with the options and leak suppressions that
# cmake/ProjectHelpers.cmake gives them.
set -eu
cd "$(dirname "$0")/.."

SANITIZE=0
case "${1:-}" in
  "") ;;
  --sanitize) SANITIZE=1 ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

./scripts/setup-deps.sh

if [ "$SANITIZE" -eq 1 ]; then
  BUILD_DIR="${SANITIZE_BUILD_DIR:-build-sanitize}"
  SANITIZE_FLAGS="-DYARRO_SANITIZE=ON"
else
  BUILD_DIR="${BUILD_DIR:-build}"
  SANITIZE_FLAGS=""
fi
JOBS="$(nproc)"
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYARRO_WERROR=ON $SANITIZE_FLAGS
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure --timeout 300
