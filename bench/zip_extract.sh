#!/bin/sh
# SPDX-License-Identifier: MIT
# Times yarro-extract against bsdtar and unzip on one mixed archive of about
# 150 MB (200 files in two directory levels, each made of 256 KiB blocks of
# compressible text or incompressible bytes), then measures each one's peak
# resident set.
#
# usage: bench/zip_extract.sh [BUILD_DIR]    (default: build)
# Needs hyperfine, bsdtar (libarchive-tools), unzip and /usr/bin/time, which
# scripts/setup-deps.sh installs. The archive is made once and kept in
# BUILD_DIR/bench-data; the extracted copies are removed at the end.
set -eu
cd "$(dirname "$0")/.."

BUILD_DIR="${1:-build}"
EXTRACT="$BUILD_DIR/tools/extract/yarro-extract"
DATA="$BUILD_DIR/bench-data"
ARCHIVE="$DATA/mixed-150mb.zip"
OUT="$DATA/out"

if [ ! -x "$EXTRACT" ]; then
  cmake --build "$BUILD_DIR" --target yarro-extract
fi
mkdir -p "$DATA"

if [ ! -f "$ARCHIVE" ]; then
  echo "making $ARCHIVE (once)"
  python3 - "$ARCHIVE.part" <<'PY'
import random
import sys
import zipfile

rng = random.Random(20240601)
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 10))) for _ in range(4000)]
# 8 MiB of varied text to cut the text blocks from.
text = bytearray()
while len(text) < 8 << 20:
    text += b" ".join(rng.choices(words, k=rng.randint(4, 16))) + b".\n"
block = 256 << 10
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    for n in range(200):
        parts = []
        for _ in range(rng.randint(1, 8)):
            if rng.random() < 0.5:
                parts.append(rng.randbytes(block))
            else:
                start = rng.randrange(len(text) - block)
                parts.append(bytes(text[start:start + block]))
        archive.writestr("level%d/sub%d/file%03d.dat" % (n % 5, n % 4, n), b"".join(parts))
PY
  mv "$ARCHIVE.part" "$ARCHIVE"
fi
ls -l "$ARCHIVE" | awk '{printf "archive: %.1f MB\n", $5 / 1e6}'

rm -rf "$OUT"
hyperfine --warmup 1 --runs 10 --export-json "$DATA/times.json" \
  --prepare "rm -rf $OUT && mkdir -p $OUT" \
  -n yarro-extract "$EXTRACT $ARCHIVE $OUT" \
  -n bsdtar "bsdtar -xf $ARCHIVE -C $OUT" \
  -n unzip "unzip -o -q $ARCHIVE -d $OUT"

python3 - "$DATA/times.json" <<'PY'
import json
import sys

results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
ours = results["yarro-extract"]
for other in ("bsdtar", "unzip"):
    print("%s / yarro-extract time: %.2f" % (other, results[other] / ours))
PY

peak() {
  rm -rf "$OUT" && mkdir -p "$OUT"
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {printf "%.1f MB\n", $2 / 1024}'
}
echo "peak resident set:"
printf '  yarro-extract %s\n' "$(peak "$EXTRACT" "$ARCHIVE" "$OUT")"
printf '  bsdtar        %s\n' "$(peak bsdtar -xf "$ARCHIVE" -C "$OUT")"
printf '  unzip         %s\n' "$(peak unzip -o -q "$ARCHIVE" -d "$OUT")"
rm -rf "$OUT"
