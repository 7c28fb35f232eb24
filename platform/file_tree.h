// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

namespace yarro {

// Removes `directory` and everything below it. Errors are ignored: what can
// be removed is removed. Symbolic links are removed, never followed, so
// nothing outside the directory is touched. The walk goes one directory at a
// time relative to the one above, so a tree of any depth goes, also one
// whose paths are longer than the system's path limit.
void DeleteTree(const std::filesystem::path& directory);

// Deletes every file below `directory`, at any depth, and keeps the
// directories themselves, empty. Links are deleted, never followed. Walked
// as DeleteTree walks.
void EmptyDirectoryTree(const std::filesystem::path& directory);

// Puts a copy of `source` at `target`, overwriting it: written beside the
// target and renamed over it, so the target is never half-written, even
// when it is a program that is still running: the copy is flushed to the
// disk (fsync) before the rename, and the directory after it. An existing
// target keeps its permission bits (a read-only file stays read-only, a
// program stays executable); a new one takes the source's; group and others
// never keep write access. A link at `source` is not followed. False when
// nothing changed.
bool ReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace yarro
