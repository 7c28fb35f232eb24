#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the zip extraction fuzz target from a few seed archives.

usage: run_fuzz_smoke.py FUZZER [libFuzzer options...]

The tests run it for a fixed number of iterations with a fixed seed. For a
longer run by hand, pass other options, e.g.
  run_fuzz_smoke.py build/tests/updater/zip/fuzz/zip_extract_fuzzer -max_total_time=600
Everything (seeds, scratch directories, the corpus it grows) lives in a
temporary directory that is removed afterwards; a crash input is kept in the
current directory as libFuzzer writes it.
"""
import os
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from tool_archives import Unseekable  # noqa: E402  (a zipfile sink that cannot seek)


def add_entries(archive):
    archive.writestr("d/", b"")
    archive.writestr("d/s.txt", b"stored", compress_type=zipfile.ZIP_STORED)
    archive.writestr("d/z.txt", b"deflated " * 40, compress_type=zipfile.ZIP_DEFLATED)
    program = zipfile.ZipInfo("run.sh")
    program.external_attr = 0o100755 << 16
    archive.writestr(program, b"#!/bin/sh\n", compress_type=zipfile.ZIP_DEFLATED)


def write_seeds(directory):
    with zipfile.ZipFile(os.path.join(directory, "plain.zip"), "w") as archive:
        add_entries(archive)
    with open(os.path.join(directory, "streamed.zip"), "wb") as sink:
        with zipfile.ZipFile(Unseekable(sink), "w") as archive:
            add_entries(archive)
    with zipfile.ZipFile(os.path.join(directory, "commented.zip"), "w") as archive:
        archive.comment = b"comment"
        archive.writestr("\u66f4\u65b0.txt", b"utf-8 name")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    fuzzer, options = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory(prefix="yarro-fuzz-run-") as work:
        corpus = os.path.join(work, "corpus")
        scratch = os.path.join(work, "tmp")
        os.mkdir(corpus)
        os.mkdir(scratch)
        write_seeds(corpus)
        env = dict(os.environ, TMPDIR=scratch)
        command = [fuzzer, "-max_len=4096", "-timeout=20", "-rss_limit_mb=1024"] + options + [corpus]
        return subprocess.run(command, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
