#!/bin/sh
# Md5 beside `openssl speed md5` on 16 KiB blocks, in one run, and their
# ratio (goal: at least 0.9). Usage: bench/md5_vs_openssl.sh [build-dir]
set -eu
BUILD_DIR="${1:-build}"
BENCH="$BUILD_DIR/bench/protocol_bench"
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target protocol_bench

# Both divide by CPU time; openssl prints thousands of bytes per second,
# the benchmark's CSV bytes per second. Both become decimal MB/s.
openssl_mb=$(openssl speed -bytes 16384 -seconds 3 md5 2>/dev/null |
  awk '$1 == "md5" { sub(/k$/, "", $2); printf "%.1f", $2 / 1000 }')
ours_mb=$("$BENCH" --benchmark_filter='BM_Md5/16384$' --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median/ { printf "%.1f", $6 / 1e6 }')
echo "openssl speed md5, 16 KiB: $openssl_mb MB/s"
echo "Md5, 16 KiB:               $ours_mb MB/s"
awk -v a="$ours_mb" -v b="$openssl_mb" 'BEGIN { printf "ratio:                     %.2f\n", a / b }'
