// SPDX-License-Identifier: MIT
// YarroNetbarUpdate run as a program from a temporary client directory that
// holds update-key.pem, against nginx on 127.0.0.1 serving archives signed
// with yarro-sign-update. A stand-in client runs beside it; the updater stops
// the client it finds, so both run in a process namespace of their own and
// no other process of the machine can be the one stopped.
//
// The refusals are checked by their outcome, not by the order of the
// requests: the client directory as it was, the stand-in still running.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <system_error>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/client_processes.h"
#include "tests/support/directory_listing.h"
#include "tests/support/file_contents.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

constexpr const char* kClientProgram = "YarroNetBar";
constexpr const char* kUpdaterProgram = "YarroNetbarUpdate";
constexpr const char* kMarker = "update-marker.txt";

using test::DirectoryListing;

int SignTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {YARRO_SIGN_UPDATE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test::RunProgram(argv).exitCode;
}

// The publisher's side: two key pairs (the one the client holds, and the
// one the update rotates to), the archives laid out and zipped as the
// README's publishing section shows, signed, on the site. update.zip carries
// a marker to install and the new public key at its top level.
class UpdaterSignatureTest : public testing::Test {
 protected:
  void SetUp() override {
    isolation_ = test::IsolationPrefix();
    if (isolation_.empty()) GTEST_SKIP() << "no process namespace here: the updater would stop real processes";
    ASSERT_EQ(SignTool({"keygen", (dir_ / "keys").string()}), 0);
    ASSERT_EQ(SignTool({"keygen", (dir_ / "next-keys").string()}), 0);

    const fs::path stage = dir_ / "stage";
    WriteFile(stage / "update" / kMarker, "new build\n");
    fs::copy_file(dir_ / "next-keys" / "update-key.pem", stage / "update-key.pem");
    WriteFile(stage / "manage" / kUpdaterProgram, "the next updater\n");
    fs::create_directories(Site());
    ASSERT_EQ(test::RunProgram({"/bin/sh", "-c",
                                "cd \"$0\" && zip -qr \"$1/update.zip\" update update-key.pem && "
                                "zip -qr \"$1/manage.zip\" manage",
                                stage.string(), Site().string()})
                  .exitCode,
              0);
    for (const char* archive : {"update.zip", "manage.zip"}) {
      ASSERT_EQ(SignTool({"sign", PrivateKey().string(), (Site() / archive).string()}), 0);
    }

    fs::create_directories(client_);
    fs::copy_file(YARRO_UPDATER_PROGRAM, client_ / kUpdaterProgram);
    test::InstallStandIn(client_, kClientProgram);
    fs::create_directories(client_ / "images");
  }

  fs::path Site() const { return dir_ / "site" / "gateway"; }
  fs::path PrivateKey() const { return dir_ / "keys" / "update-key.private.pem"; }
  void HoldKey() { fs::copy_file(dir_ / "keys" / "update-key.pem", client_ / "update-key.pem"); }

  // Starts the stand-in client and the updater in a process namespace of
  // their own, whose first process (a shell) only waits: the first process
  // of a namespace could not be stopped from inside it.
  std::unique_ptr<test::ChildProcess> StartUpdater(const test::NginxServer& server) {
    env_.Set("YARRO_UPDATE_URL", server.baseUrl());
    env_.Set("YARRO_ONLINE", "1");
    std::vector<std::string> argv = isolation_;
    argv.insert(argv.end(), {"/bin/sh", "-c", "\"$0\" 600 & \"$1\" - ; wait", (client_ / kClientProgram).string(),
                             (client_ / kUpdaterProgram).string()});
    auto updater = std::make_unique<test::ChildProcess>(argv);
    EXPECT_TRUE(test::PollUntil([&] { return !test::ProcessesIn(client_, kClientProgram).empty(); }));
    return updater;
  }

  bool StandInRuns() const {
    for (pid_t pid : test::ProcessesIn(client_, kClientProgram)) {
      if (!test::ProcessEnded(pid)) return true;
    }
    return false;
  }

  test::TempDir dir_;
  fs::path client_ = dir_ / "client";
  std::vector<std::string> isolation_;
  test::ScopedEnv env_;
};

// How the site is spoiled before the updater asks.
struct Spoiling {
  const char* name;
  const char* requestedSignature;  // the signature whose fetch shows the check was made
  void (*spoil)(const fs::path& site, const fs::path& dir);
};

void PrintTo(const Spoiling& spoiling, std::ostream* out) { *out << spoiling.name; }

void Resign(const fs::path& archive, const fs::path& privateKey) {
  ASSERT_EQ(SignTool({"sign", privateKey.string(), archive.string()}), 0);
}

const Spoiling kSpoilings[] = {
    {"UpdateSignatureMissing", "update.zip.sig",
     [](const fs::path& site, const fs::path&) { fs::remove(site / "update.zip.sig"); }},
    {"UpdateSignedWithAnotherKey", "update.zip.sig",
     [](const fs::path& site, const fs::path& dir) {
       Resign(site / "update.zip", dir / "next-keys" / "update-key.private.pem");
     }},
    // Another, well-formed archive served with the genuine signature.
    {"UpdateReplacedAfterSigning", "update.zip.sig",
     [](const fs::path& site, const fs::path& dir) {
       WriteFile(dir / "stage" / "update" / kMarker, "another build\n");
       fs::remove(site / "update.zip");
       ASSERT_EQ(test::RunProgram({"/bin/sh", "-c", "cd \"$0\" && zip -qr \"$1/update.zip\" update",
                                   (dir / "stage").string(), site.string()})
                     .exitCode,
                 0);
     }},
    {"UpdateSignatureTruncated", "update.zip.sig",
     [](const fs::path& site, const fs::path&) {
       WriteFile(site / "update.zip.sig", ReadFile(site / "update.zip.sig").substr(0, 63));
     }},
    {"ManageSignatureMissing", "manage.zip.sig",
     [](const fs::path& site, const fs::path&) { fs::remove(site / "manage.zip.sig"); }},
    // A good signature, but of the other archive.
    {"ManageSignatureOfUpdate", "manage.zip.sig",
     [](const fs::path& site, const fs::path&) {
       fs::copy_file(site / "update.zip.sig", site / "manage.zip.sig", fs::copy_options::overwrite_existing);
     }},
};

class RefusedUpdateTest : public UpdaterSignatureTest, public testing::WithParamInterface<Spoiling> {};

TEST_P(RefusedUpdateTest, NothingIsUnpackedAndTheClientRuns) {
  HoldKey();
  GetParam().spoil(Site(), dir_.path());
  test::NginxServer server(dir_ / "site");
  ASSERT_TRUE(server.started());
  const auto before = DirectoryListing(client_);

  const auto updater = StartUpdater(server);
  const std::string asked = std::string("GET /gateway/") + GetParam().requestedSignature;
  ASSERT_TRUE(test::PollUntil([&] { return ReadFile(server.accessLog()).find(asked) != std::string::npos; }, 60s))
      << ReadFile(server.accessLog());
  // The refusal deletes what was fetched; then nothing more happens.
  EXPECT_TRUE(test::PollUntil([&] { return DirectoryListing(client_) == before; }, 30s));
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(DirectoryListing(client_), before) << "no archive, signature, update or manage directory left";
  EXPECT_TRUE(StandInRuns()) << "the client was stopped for an update that was refused";
}

INSTANTIATE_TEST_SUITE_P(Site, RefusedUpdateTest, testing::ValuesIn(kSpoilings),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(UpdaterSignatureTest, ASignedUpdateInstallsAndRotatesTheKey) {
  HoldKey();
  test::NginxServer server(dir_ / "site");
  ASSERT_TRUE(server.started());

  const auto updater = StartUpdater(server);
  ASSERT_TRUE(test::PollUntil([&] { return ReadFile(client_ / kMarker) == "new build\n"; }, 60s))
      << ReadFile(server.accessLog());
  EXPECT_EQ(ReadFile(client_ / "update-key.pem"), ReadFile(dir_ / "next-keys" / "update-key.pem"));
  EXPECT_TRUE(test::PollUntil([&] { return !StandInRuns(); }, 30s)) << "the old client still runs";
  EXPECT_EQ(ReadFile(client_ / "manage" / kUpdaterProgram), "the next updater\n");
  const std::string access = ReadFile(server.accessLog());
  EXPECT_NE(access.find("GET /gateway/update.zip.sig ua=[Update 1.0]"), std::string::npos) << access;
  EXPECT_NE(access.find("GET /gateway/manage.zip.sig ua=[Update 1.0]"), std::string::npos) << access;
  EXPECT_TRUE(test::PollUntil([&] {
    return !fs::exists(client_ / "update.zip.sig") && !fs::exists(client_ / "manage.zip.sig");
  })) << "signatures are not left in the client directory";
}

// Without the key file nothing changes: unsigned archives are taken and no
// signature is asked for.
TEST_F(UpdaterSignatureTest, WithoutTheKeyUnsignedArchivesInstall) {
  fs::remove(Site() / "update.zip.sig");
  fs::remove(Site() / "manage.zip.sig");
  test::NginxServer server(dir_ / "site");
  ASSERT_TRUE(server.started());

  const auto updater = StartUpdater(server);
  ASSERT_TRUE(test::PollUntil([&] { return ReadFile(client_ / kMarker) == "new build\n"; }, 60s))
      << ReadFile(server.accessLog());
  EXPECT_EQ(ReadFile(server.accessLog()).find(".sig"), std::string::npos) << ReadFile(server.accessLog());
}

}  // namespace
}  // namespace yarro
