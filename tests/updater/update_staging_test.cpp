// SPDX-License-Identifier: MIT
// Staging the archives in a temporary client directory, without a window or
// a server: every archive the update must refuse is refused with the client
// directory left as it was (less the stale update and manage directories),
// and a good one is installed with safe modes.
#include "updater/update_staging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/directory_listing.h"
#include "tests/support/temp_dir.h"
#include "tests/updater/zip/zip_builder.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using test::FixtureArchive;
using test::FixtureEntry;
using test::ReadFile;
using test::UnixAttributes;
using test::UnixMadeBy;
using test::WriteFile;

// This is the manage archive used wherever the second archive must pass, so a refusal can be
// pinned on update.zip alone.
FixtureArchive GoodManage() {
  return FixtureArchive{.entries = {{.name = "manage/YarroNetbarUpdate", .data = "#!/bin/sh\n# new updater\n"}}};
}

// Wraps one entry into an archive; every FixtureEntry field the caller leaves unset keeps the
// builder's default.
FixtureArchive One(FixtureEntry entry) { return FixtureArchive{.entries = {std::move(entry)}}; }

// A client directory with an installed client, a picture directory, a
// plain file and stale update and manage directories from an earlier run.
class StagingTest : public ::testing::Test {
 protected:
  // Each piece backs a refusal case. images is a directory, so a file of that name collides with
  // it. config is a file, so config/a.ini cannot be placed. The stale update and manage
  // directories must be gone after every staging run, refused or not.
  void SetUp() override {
    WriteFile(D() / "YarroNetBar", "old client");
    // The mode is 0744. The listing records modes, so a refusal that changed this file would show
    // up.
    fs::permissions(D() / "YarroNetBar", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(D() / "images");
    WriteFile(D() / "config", "a file, not a directory");
    fs::create_directories(D() / "update");
    WriteFile(D() / "update/stale.txt", "stale");
    fs::create_directories(D() / "manage");
    WriteFile(D() / "manage/old", "old");
  }

  fs::path D() const { return client_.path(); }

  // Both archives are written into the client directory itself and staged from there; limits
  // default to StagingLimits{}.
  StagingOutcome Stage(const std::string& updateBytes, const std::string& manageBytes,
                       const StagingLimits& limits = {}) {
    WriteFile(D() / "update.zip", updateBytes);
    WriteFile(D() / "manage.zip", manageBytes);
    return StageArchives(D(), {D() / "update.zip", D() / "manage.zip"}, limits);
  }

  // Every path below the client directory but the archives, with its mode
  // and, for a file, its size and a hash of its contents.
  std::map<std::string, std::string> Listing() const {
    // Stage rewrites both archives on every call, so they are dropped to let a listing from before
    // a stage equal one from after it.
    auto listing = test::DirectoryListing(D());
    listing.erase("update.zip");
    listing.erase("manage.zip");
    return listing;
  }

  test::TempDir client_;
};

// One refusal row. The byte builders are functions, so each archive is built only when its own
// case runs.
struct RefusalCase {
  const char* label;
  std::function<std::string()> update;
  std::function<std::string()> manage;
  StagingLimits limits;
  StagingFailure failure;
  const char* archive;  // the archive named, or "" for both together
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.label; }

std::string Good() { return GoodManage().Bytes(); }

const RefusalCase kRefusals[] = {
    {"NotAnArchive", [] { return std::string("<html>404 Not Found</html>"); }, Good, {}, StagingFailure::kDamaged,
     "update.zip"},
    {"DamagedEntryData",
     [] {
       // The entry is stored (method 0) with a CRC that does not match its data. The bytes read
       // whole but fail the check, so the expected failure is kBadChecksum rather than kDamaged.
       return One({.name = "update/a.txt", .data = "CONTENT", .method = 0, .crc = 0x12345678}).Bytes();
     },
     Good, {}, StagingFailure::kBadChecksum, "update.zip"},
    {"CorruptDeflateStream",
     [] {
       std::string bytes = One({.name = "update/a", .data = std::string(5000, 'a')}).Bytes();
       // The offset 30 + 8 is the fixed 30-byte local header plus the 8-character name "update/a",
       // which gives the first byte of the deflate data.
       bytes[30 + 8] = static_cast<char>(0xFF);  // a final block of the reserved type
       return bytes;
     },
     Good, {}, StagingFailure::kDamaged, "update.zip"},
    // The stream ends before the declared size: unpacked in part only.
    {"TruncatedEntry",
     [] {
       // The first entry is whole, so the refusal comes after something has already been staged.
       // The second entry holds 4000 bytes, but its descriptor and central directory both declare
       // 5000.
       return FixtureArchive{.entries = {{.name = "update/first.txt", .data = "whole"},
                                         {.name = "update/a.txt",
                                          .data = std::string(4000, 'x'),
                                          .descriptor = FixtureEntry::Descriptor::kWithSignature,
                                          .descriptorUncompressed = 5000,
                                          .centralUncompressed = 5000}}}
           .Bytes();
     },
     Good, {}, StagingFailure::kDamaged, "update.zip"},
    {"EncryptedEntry", [] { return One({.name = "update/a.txt", .data = "secret", .flags = 0x0001}).Bytes(); }, Good,
     {}, StagingFailure::kDamaged, "update.zip"},
    {"EmptyArchive", [] { return FixtureArchive{}.Bytes(); }, Good, {}, StagingFailure::kNothingToInstall,
     "update.zip"},
    {"OnlyDirectories", [] { return One({.name = "update/", .data = ""}).Bytes(); }, Good, {},
     StagingFailure::kNothingToInstall, "update.zip"},
    {"EmptyManageArchive", [] { return One({.name = "update/a.txt", .data = "new"}).Bytes(); },
     [] { return FixtureArchive{}.Bytes(); }, {}, StagingFailure::kNothingToInstall, "manage.zip"},
    {"DamagedManageAfterAGoodUpdate", [] { return One({.name = "update/a.txt", .data = "new"}).Bytes(); },
     [] { return One({.name = "manage/x", .data = "x", .method = 0, .crc = 1}).Bytes(); }, {},
     StagingFailure::kBadChecksum, "manage.zip"},
    {"EntriesShareTheirData", [] { return test::SharedDataArchive(40, "update/bomb"); }, Good, {},
     StagingFailure::kDamaged, "update.zip"},
    {"BeyondTheBound", [] { return One({.name = "update/a.txt", .data = std::string(1000, 'a')}).Bytes(); }, Good,
     {.largestTotalBytes = 999}, StagingFailure::kTooLarge, ""},
    {"BeyondTheFreeSpace", [] { return One({.name = "update/a.txt", .data = "a"}).Bytes(); }, Good,
     {.freeSpaceMargin = std::numeric_limits<std::uint64_t>::max() / 2}, StagingFailure::kNoSpace, ""},
    {"FileWhereTheArchiveHasADirectory",
     [] {
       // update/x is a file, yet update/x/y needs x to be a directory: the conflict lies within
       // the archive itself.
       return FixtureArchive{.entries = {{.name = "update/x", .data = "file"}, {.name = "update/x/y", .data = "y"}}}
           .Bytes();
     },
     Good, {}, StagingFailure::kBlocked, "update.zip"},
    {"FileWhereTheClientHasADirectory", [] { return One({.name = "images", .data = "file"}).Bytes(); }, Good, {},
     StagingFailure::kBlocked, ""},
    {"DirectoryWhereTheClientHasAFile", [] { return One({.name = "config/a.ini", .data = "a"}).Bytes(); }, Good, {},
     StagingFailure::kBlocked, ""},
    {"UpdateAsAFile", [] { return One({.name = "update", .data = "not a directory"}).Bytes(); }, Good, {},
     StagingFailure::kBlocked, ""},
    // Staged, its paths are longer than any the system takes: refused, and
    // the staging removed to its last level.
    {"DeeperThanAnyPath",
     [] {
       // 2500 levels of "d/" give 5000 characters before the final "f". The expected failure is
       // kWriteFailed, not kBlocked.
       std::string name;
       for (int level = 0; level < 2500; ++level) name += "d/";
       return One({.name = name + "f", .data = "deep"}).Bytes();
     },
     Good, {}, StagingFailure::kWriteFailed, ""},
    {"IntoTheStagingDirectory", [] { return One({.name = ".update-staging/x", .data = "x"}).Bytes(); }, Good, {},
     StagingFailure::kBlocked, "update.zip"},
};

class RefusalTest : public StagingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, LeavesTheClientDirectoryAsItWas) {
  const RefusalCase& c = GetParam();
  auto expected = Listing();
  // Stale update and manage directories are removed even on a refusal, so everything under those
  // names drops out of the expectation.
  std::erase_if(expected, [](const auto& item) {
    return item.first.starts_with("update") || item.first.starts_with("manage");
  });

  // The row's builders run here, so each case stages freshly built bytes.
  const StagingOutcome outcome = Stage(c.update(), c.manage(), c.limits);
  EXPECT_EQ(outcome.failure, c.failure);
  EXPECT_EQ(outcome.archive.filename().string(), c.archive);
  // Every failure must have a non-empty text to show.
  EXPECT_STRNE(StagingFailureText(outcome.failure), "");
  // Equality also shows that no .update-staging directory is left behind.
  EXPECT_EQ(Listing(), expected) << "nothing installed, nothing stale kept, nothing staged left";
}

INSTANTIATE_TEST_SUITE_P(Archives, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.label); });

// root.txt starts at mode 0777, so the mode check below proves that replacing it clears the group
// and other write bits.
TEST_F(StagingTest, AGoodUpdateIsStagedFirstAndInstalledWithSafeModes) {
  WriteFile(D() / "root.txt", "old root");
  fs::permissions(D() / "root.txt", fs::perms::all);
  // The tool and shared entries are marked as made on Unix with mode 0777, so their modes come
  // from the archive. shared/ also sets the directory attribute bit 0x10 in the low byte. root.txt
  // replaces a top-level file, logo.gif goes into an existing directory, and p.dat needs two new
  // levels.
  const FixtureArchive update{
      .entries = {{.name = "update/new.txt", .data = "new"},
                  {.name = "update/tool",
                   .data = "#!/bin/sh\n",
                   .madeBy = UnixMadeBy(),
                   .externalAttributes = UnixAttributes(S_IFREG | 0777)},
                  {.name = "update/shared/",
                   .data = "",
                   .madeBy = UnixMadeBy(),
                   .externalAttributes = UnixAttributes(S_IFDIR | 0777) | 0x10},
                  {.name = "root.txt", .data = "new root"},
                  {.name = "images/logo.gif", .data = "picture"},
                  {.name = "plugins/extra/p.dat", .data = "plugin"}}};

  const auto before = Listing();
  ASSERT_TRUE(Stage(update.Bytes(), GoodManage().Bytes()).ok());
  auto expected = before;
  std::erase_if(expected, [](const auto& item) {
    return item.first.starts_with("update") || item.first.starts_with("manage");
  });
  auto staged = Listing();
  // Apart from the staging directory, the tree must equal the one before minus the stale
  // directories.
  std::erase_if(staged, [](const auto& item) { return item.first.starts_with(".update-staging"); });
  EXPECT_EQ(staged, expected) << "staged only: nothing of the client directory is written yet";

  InstallStaged(D());
  EXPECT_FALSE(fs::exists(StagingDirectory(D())));
  EXPECT_FALSE(fs::exists(D() / "update/stale.txt"));
  EXPECT_FALSE(fs::exists(D() / "manage/old"));
  EXPECT_EQ(ReadFile(D() / "update/new.txt"), "new");
  EXPECT_EQ(ReadFile(D() / "manage/YarroNetbarUpdate"), "#!/bin/sh\n# new updater\n");
  EXPECT_EQ(ReadFile(D() / "root.txt"), "new root");
  EXPECT_EQ(ReadFile(D() / "images/logo.gif"), "picture");
  EXPECT_EQ(ReadFile(D() / "plugins/extra/p.dat"), "plugin");
  // YarroNetBar is not in the archive, so the install keeps it unchanged.
  EXPECT_EQ(ReadFile(D() / "YarroNetBar"), "old client");
  // Each path must lack the group and other write bits (022), including the directories the
  // install creates.
  for (const char* path : {"update/tool", "update/shared", "root.txt", "plugins", "plugins/extra",
                           "plugins/extra/p.dat", "images/logo.gif", "update", "manage"}) {
    struct stat info {};
    ASSERT_EQ(::stat((D() / path).c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 022, 0u) << path << " " << std::oct << info.st_mode;
  }
  struct stat tool {};
  ASSERT_EQ(::stat((D() / "update/tool").c_str(), &tool), 0);
  // 0777 with 022 cleared gives 0755, so the execute bits survive.
  EXPECT_EQ(tool.st_mode & 0777, 0755u) << "still executable";
}

// An updater killed (SIGKILL, a power cut) at any moment of the install
// leaves every file of the client directory whole: the old one or the new
// one, never a mix or a cut.
TEST_F(StagingTest, AKillDuringTheInstallLeavesEachFileOldOrNew) {
  // 4 << 20 gives 4 MiB per file, large enough that the kills at different delays land at
  // different points of the install.
  constexpr std::size_t kFileBytes = 4 << 20;
  const std::vector<std::string> names = {"YarroNetBar", "helper.so", "data.bin", "readme.txt"};
  const std::string oldBytes(kFileBytes, 'o');
  const std::string newBytes(kFileBytes, 'n');
  // Each round writes the old bytes again and restages, so every delay starts from the same state.
  for (const int delayMs : {0, 1, 3, 6, 10, 20, 40, 80}) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    for (const auto& name : names) WriteFile(D() / name, oldBytes);
    FixtureArchive update;
    // Stored entries (method 0) keep the staged files the full 4 MiB each.
    for (const auto& name : names) update.entries.push_back({.name = name, .data = newBytes, .method = 0});
    update.entries.push_back({.name = "update/new.txt", .data = "new"});
    ASSERT_TRUE(Stage(update.Bytes(), GoodManage().Bytes()).ok());

    // The install runs in a forked child; _exit ends it without returning into the test body.
    const pid_t installer = ::fork();
    ASSERT_GE(installer, 0);
    if (installer == 0) {
      InstallStaged(D());
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(installer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(installer, &status, 0), installer);

    for (const auto& name : names) {
      const std::string bytes = ReadFile(D() / name);
      // Each whole file is compared, so a partial copy or a file mixing 'o' and 'n' fails.
      EXPECT_TRUE(bytes == oldBytes || bytes == newBytes) << name << ": " << bytes.size() << " bytes, a mix";
    }
    // This runs after each round, which may leave a staging directory behind when the kill lands
    // early.
    DiscardStaging(D());
  }
}

// ENOSPC and EDQUOT both map to kNoSpace, ENOTDIR maps to kBlocked, and EACCES maps to
// kWriteFailed.
TEST(StagingFailureTest, FileSystemErrorsGetTheirOwnText) {
  EXPECT_EQ(FailureOfFileError(std::error_code(ENOSPC, std::generic_category())), StagingFailure::kNoSpace);
  EXPECT_EQ(FailureOfFileError(std::error_code(EDQUOT, std::generic_category())), StagingFailure::kNoSpace);
  EXPECT_EQ(FailureOfFileError(std::error_code(ENOTDIR, std::generic_category())), StagingFailure::kBlocked);
  EXPECT_EQ(FailureOfFileError(std::error_code(EACCES, std::generic_category())), StagingFailure::kWriteFailed);
  // The user-facing texts are compared byte for byte as fixed strings.
  EXPECT_STREQ(StagingFailureText(StagingFailure::kDamaged), "升级包已损坏");
  EXPECT_STREQ(StagingFailureText(StagingFailure::kBadChecksum), "校验和不符");
  EXPECT_STREQ(StagingFailureText(StagingFailure::kNoSpace), "磁盘空间不足");
  EXPECT_STREQ(StagingFailureText(StagingFailure::kWriteFailed), "无法写入文件");
}

}  // namespace
}  // namespace yarro
