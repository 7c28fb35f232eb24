#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes archives the way ordinary tools do, for the reader's tests.

usage: tool_archives.py python|stream ARCHIVE
  python  zipfile into a seekable file: stored, deflated, a directory, a
          UTF-8 name, an executable (Unix mode)
  stream  the same entries written to a pipe, so every entry carries a data
          descriptor with its signature
"""
import io
import subprocess
import sys
import zipfile

TEXT = b"".join(b"line %d of some text\n" % i for i in range(20000))


def write_entries(archive):
    # A directory marked by its trailing "/" only: zipfile leaves the
    # attributes of a ZipInfo made by hand at 0.
    archive.writestr(zipfile.ZipInfo("docs/"), b"")
    stored = zipfile.ZipInfo("docs/stored.txt", date_time=(2020, 1, 2, 3, 4, 6))
    stored.compress_type = zipfile.ZIP_STORED
    archive.writestr(stored, b"stored bytes")
    archive.writestr("update/big.txt", TEXT, compress_type=zipfile.ZIP_DEFLATED)
    archive.writestr("update/\u66f4\u65b0.txt", "unicode name".encode(), compress_type=zipfile.ZIP_DEFLATED)
    program = zipfile.ZipInfo("update/run.sh")
    program.create_system = 3
    program.external_attr = 0o100755 << 16
    program.compress_type = zipfile.ZIP_DEFLATED
    archive.writestr(program, b"#!/bin/sh\necho hi\n")


class Unseekable(io.RawIOBase):
    def __init__(self, sink):
        self.sink = sink

    def writable(self):
        return True

    def write(self, data):
        self.sink.write(data)
        return len(data)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "python":
        with zipfile.ZipFile(path, "w") as archive:
            write_entries(archive)
    elif mode == "stream":
        with open(path, "wb") as sink:
            with zipfile.ZipFile(Unseekable(sink), "w") as archive:
                write_entries(archive)
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
