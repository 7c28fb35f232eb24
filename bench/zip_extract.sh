#!/bin/sh
# SPDX-License-Identifier: MIT
# Times yarro-extract against bsdtar and unzip on two archives, then measures
# each one's peak resident set:
#  - large-150mb.zip: about 150 MB in 200 files of 256 KiB blocks (compressible
#    text or incompressible bytes) in two directory levels, where the time is
#    inflate and write;
#  - mixed-200-files.zip: 200 files of 10 KB to 1.5 MB, a third of them
#    incompressible, in three directory levels, where the cost of each entry
#    (opening, creating, setting times and modes) counts as well.
# Both are deflated at zlib's default level.
#
# usage: bench/zip_extract.sh [BUILD_DIR] [RUNS] [ROUNDS]   (defaults: build, 10, 2)
# hyperfine runs one command's runs back to back, so on a shared machine a
# change of load between them skews the comparison: the runs are split into
# ROUNDS hyperfine sessions, and the ratios below pool every run of every
# round (and show each round's own ratio, as a check on the spread).
# Needs hyperfine, bsdtar (libarchive-tools), unzip and /usr/bin/time, which
# scripts/setup-deps.sh installs. The archives are made once (fixed seeds, so
# the same bytes every time) and kept in BUILD_DIR/bench-data; the extracted
# copies are removed at the end.
set -eu
cd "$(dirname "$0")/.."

BUILD_DIR="${1:-build}"
RUNS="${2:-10}"
ROUNDS="${3:-2}"
EXTRACT="$BUILD_DIR/tools/extract/yarro-extract"
DATA="$BUILD_DIR/bench-data"
OUT="$DATA/out"

if [ ! -x "$EXTRACT" ]; then
  cmake --build "$BUILD_DIR" --target yarro-extract
fi
mkdir -p "$DATA"

# make_archive NAME: writes $DATA/NAME once.
make_archive() {
  [ -f "$DATA/$1" ] && return 0
  echo "making $DATA/$1 (once)"
  python3 - "$1" "$DATA/$1.part" <<'PY'
import random
import sys
import zipfile

kind, path = sys.argv[1], sys.argv[2]


def varied_text(rng, size):
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10)))
             for _ in range(4000)]
    text = bytearray()
    while len(text) < size:
        text += b" ".join(rng.choices(words, k=rng.randint(4, 16))) + b".\n"
    return bytes(text)


with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
    if kind == "large-150mb.zip":
        rng = random.Random(20240601)
        text = varied_text(rng, 8 << 20)
        block = 256 << 10
        for n in range(200):
            parts = []
            for _ in range(rng.randint(1, 8)):
                if rng.random() < 0.5:
                    parts.append(rng.randbytes(block))
                else:
                    start = rng.randrange(len(text) - block)
                    parts.append(text[start:start + block])
            archive.writestr("level%d/sub%d/file%03d.dat" % (n % 5, n % 4, n), b"".join(parts))
    else:
        rng = random.Random(20261212)
        text = varied_text(rng, 4 << 20)
        for n in range(200):
            # Sizes spread evenly on a log scale from 10 KB to 1.5 MB.
            size = int(10_000 * (150 ** rng.random()))
            if n % 3 == 0:
                data = rng.randbytes(size)
            else:
                start = rng.randrange(len(text) - size)
                data = text[start:start + size]
            name = "app%d/part%d/group%d/file%03d.bin" % (n % 3, n % 4, n % 5, n)
            archive.writestr(name, data)
PY
  mv "$DATA/$1.part" "$DATA/$1"
}

peak() {
  rm -rf "$OUT" && mkdir -p "$OUT"
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {printf "%.1f MB\n", $2 / 1024}'
}

for NAME in large-150mb.zip mixed-200-files.zip; do
  make_archive "$NAME"
  ARCHIVE="$DATA/$NAME"
  echo
  ls -l "$ARCHIVE" | awk -v n="$NAME" '{printf "== %s: %.1f MB\n", n, $5 / 1e6}'
  rm -rf "$OUT" "$DATA"/times-"$NAME"-*.json
  ROUND=1
  while [ "$ROUND" -le "$ROUNDS" ]; do
    echo "-- round $ROUND of $ROUNDS"
    hyperfine --warmup 2 --runs "$(( (RUNS + ROUNDS - 1) / ROUNDS ))" \
      --export-json "$DATA/times-$NAME-$ROUND.json" \
      --prepare "rm -rf $OUT && mkdir -p $OUT" \
      -n yarro-extract "$EXTRACT $ARCHIVE $OUT" \
      -n bsdtar "bsdtar -xf $ARCHIVE -C $OUT" \
      -n unzip "unzip -o -q $ARCHIVE -d $OUT"
    ROUND=$((ROUND + 1))
  done

  python3 - "$DATA"/times-"$NAME"-*.json <<'PY'
import json
import statistics
import sys

pooled = {}
per_round = []
for path in sys.argv[1:]:
    results = {r["command"]: r for r in json.load(open(path))["results"]}
    per_round.append(results["yarro-extract"]["median"] / results["bsdtar"]["median"])
    for name, result in results.items():
        pooled.setdefault(name, []).extend(result["times"])
for name, times in pooled.items():
    print("%-13s mean %.3f s, median %.3f s over %d runs" % (
        name, statistics.mean(times), statistics.median(times), len(times)))
ours = pooled["yarro-extract"]
for other in ("bsdtar", "unzip"):
    print("yarro-extract / %s time: %.2f (means), %.2f (medians)" % (
        other, statistics.mean(ours) / statistics.mean(pooled[other]),
        statistics.median(ours) / statistics.median(pooled[other])))
print("yarro-extract / bsdtar median, each round: " + " ".join("%.2f" % r for r in per_round))
PY

  echo "peak resident set:"
  printf '  yarro-extract %s\n' "$(peak "$EXTRACT" "$ARCHIVE" "$OUT")"
  printf '  bsdtar        %s\n' "$(peak bsdtar -xf "$ARCHIVE" -C "$OUT")"
  printf '  unzip         %s\n' "$(peak unzip -o -q "$ARCHIVE" -d "$OUT")"
done
rm -rf "$OUT"
