// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>

namespace yarro {

// Removes `directory` and everything below it. Errors are ignored: what can
// be removed is removed. Symbolic links are removed, never followed, so
// nothing outside the directory is touched.
void DeleteTree(const std::filesystem::path& directory);

// Deletes every file below `directory`, at any depth, and keeps the
// directories themselves, empty. Links are deleted, never followed.
void EmptyDirectoryTree(const std::filesystem::path& directory);

// Puts a copy of `source` at `target`, overwriting it: written beside the
// target and renamed over it, so the target is never half-written, even
// when it is a program that is still running. An existing target keeps its
// permission bits (a read-only file stays read-only, a program stays
// executable); a new one takes the source's. False when nothing changed.
bool ReplaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace yarro
