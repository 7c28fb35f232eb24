#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a fuzz target from the seeds a seed program writes.

usage: run_seeded_fuzz.py SEED_PROGRAM FUZZER [libFuzzer options...]

SEED_PROGRAM is run with one argument, the corpus directory, and writes its
seed inputs there; then FUZZER runs over that corpus with the options. The
tests pass a fixed number of runs and a fixed seed; for a longer run by
hand pass e.g. -max_total_time=600. The corpus and scratch files live in a
temporary directory that is removed afterwards; a crash input is kept in the
current directory as libFuzzer writes it.
"""
import os
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    seeder, fuzzer, options = sys.argv[1], sys.argv[2], sys.argv[3:]
    with tempfile.TemporaryDirectory(prefix="yarro-fuzz-run-") as work:
        corpus = os.path.join(work, "corpus")
        scratch = os.path.join(work, "tmp")
        os.mkdir(corpus)
        os.mkdir(scratch)
        subprocess.run([seeder, corpus], check=True)
        if not os.listdir(corpus):
            print("the seed program wrote no seeds", file=sys.stderr)
            return 1
        env = dict(os.environ, TMPDIR=scratch)
        command = [fuzzer, "-timeout=20", "-rss_limit_mb=1024"] + options + [corpus]
        return subprocess.run(command, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
