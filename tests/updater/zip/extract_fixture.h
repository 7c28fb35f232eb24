// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/updater/zip/zip_builder.h"
#include "updater/zip/extract_archive.h"

namespace yarro::test {

// An archive file and an empty target directory in a fresh temporary folder.
class ExtractTest : public ::testing::Test {
 protected:
  std::filesystem::path archive() const { return temp_ / "archive.zip"; }
  std::filesystem::path target() const { return temp_ / "target"; }

  ExtractOutcome Extract(const FixtureArchive& fixture) {
    fixture.WriteTo(archive());
    return ExtractArchive(archive(), target());
  }

  // The cause of the ZipError that extracting raises, or -1 when none.
  int CauseOf(const FixtureArchive& fixture) {
    try {
      Extract(fixture);
    } catch (const ZipError& error) {
      return error.cause();
    }
    return -1;
  }

  // Every path below the target directory, relative to it.
  std::set<std::string> TargetTree() const {
    std::set<std::string> paths;
    if (!std::filesystem::exists(target())) return paths;
    for (const auto& item : std::filesystem::recursive_directory_iterator(target())) {
      paths.insert(std::filesystem::relative(item.path(), target()).string());
    }
    return paths;
  }

  TempDir temp_;
};

}  // namespace yarro::test
