// SPDX-License-Identifier: MIT
// yarro-extract ARCHIVE DIR: unpacks a zip archive the way the updater does.
//
// Exit status: 0 every entry extracted; 1 an entry could not be extracted and
// the entries after it were not tried; 2 usage error, or a file that cannot
// be opened or created; 3 damaged archive ("error cause=<n>" on the last line).
#include <cstdio>
#include <filesystem>

#include "updater/zip/extract_archive.h"

namespace {

constexpr int kExitComplete = 0;
constexpr int kExitEntryFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDamaged = 3;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: yarro-extract ARCHIVE DIR\n");
    return kExitUsage;
  }
  try {
    const yarro::ExtractOutcome outcome = yarro::ExtractArchive(argv[1], argv[2]);
    if (!outcome.complete) {
      std::fprintf(stderr, "yarro-extract: cannot extract \"%s\"; %zu entries extracted before it, none after\n",
                   outcome.stoppedAt.c_str(), outcome.extracted);
      return kExitEntryFailed;
    }
    return kExitComplete;
  } catch (const yarro::ZipError& error) {
    std::fprintf(stderr, "yarro-extract: %s: damaged archive\nerror cause=%d\n", argv[1], error.cause());
    return kExitDamaged;
  } catch (const std::filesystem::filesystem_error& error) {
    std::fprintf(stderr, "yarro-extract: %s\n", error.what());
    return kExitUsage;
  }
}
