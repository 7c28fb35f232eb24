// SPDX-License-Identifier: MIT
// yarro-sign-update run as a program: key pairs, signatures, and every way
// a check must fail.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitFailed = 2;

int Tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {YARRO_SIGN_UPDATE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return test::RunProgram(argv).exitCode;
}

unsigned Mode(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777u : 0u;
}

// A key pair, a second one, and a signed archive.
class SignUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Tool({"keygen", Keys().string()}), kExitDone);
    ASSERT_EQ(Tool({"keygen", (dir_ / "other").string()}), kExitDone);
    std::string archive;
    for (int i = 0; i < 20000; ++i) archive += static_cast<char>(i * 7 % 251);
    WriteFile(File(), archive);
    ASSERT_EQ(Tool({"sign", PrivateKey().string(), File().string()}), kExitDone);
  }

  fs::path Keys() const { return dir_ / "keys"; }
  fs::path PublicKey() const { return Keys() / "update-key.pem"; }
  fs::path PrivateKey() const { return Keys() / "update-key.private.pem"; }
  fs::path File() const { return dir_ / "update.zip"; }
  fs::path Signature() const { return dir_ / "update.zip.sig"; }
  int Verify(const fs::path& key) const { return Tool({"verify", key.string(), File().string()}); }

  test::TempDir dir_;
};

TEST_F(SignUpdateTest, KeyGenWritesAPublicAndAPrivateOnlyKey) {
  EXPECT_EQ(Mode(PrivateKey()), 0600u);
  EXPECT_EQ(Mode(PublicKey()), 0644u);
  EXPECT_EQ(ReadFile(PublicKey()).rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  EXPECT_EQ(ReadFile(PrivateKey()).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  EXPECT_NE(ReadFile(PublicKey()), ReadFile(dir_ / "other" / "update-key.pem")) << "each pair is new";
}

TEST_F(SignUpdateTest, KeyGenNeverOverwrites) {
  const std::string publicKey = ReadFile(PublicKey());
  const std::string privateKey = ReadFile(PrivateKey());
  EXPECT_EQ(Tool({"keygen", Keys().string()}), kExitFailed);
  EXPECT_EQ(ReadFile(PublicKey()), publicKey);
  EXPECT_EQ(ReadFile(PrivateKey()), privateKey);

  // Either half alone already blocks it, and nothing is added beside it.
  fs::remove(PublicKey());
  EXPECT_EQ(Tool({"keygen", Keys().string()}), kExitFailed);
  EXPECT_FALSE(fs::exists(PublicKey()));
  EXPECT_EQ(ReadFile(PrivateKey()), privateKey);
}

TEST_F(SignUpdateTest, SignatureIsRawAndVerifies) {
  EXPECT_EQ(fs::file_size(Signature()), 64u);
  EXPECT_EQ(Verify(PublicKey()), kExitDone);
}

// The signature is plain Ed25519 over the whole file: OpenSSL's own command
// line accepts it, so a publisher can check it without our tool.
TEST_F(SignUpdateTest, OpensslCommandLineAcceptsTheSignature) {
  const auto result = test::RunProgram({"/usr/bin/openssl", "pkeyutl", "-verify", "-pubin", "-inkey",
                                        PublicKey().string(), "-rawin", "-in", File().string(), "-sigfile",
                                        Signature().string()});
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(SignUpdateTest, SigningAgainReplacesTheSignature) {
  WriteFile(File(), "a rebuilt archive");
  EXPECT_EQ(Verify(PublicKey()), kExitRefused);
  ASSERT_EQ(Tool({"sign", PrivateKey().string(), File().string()}), kExitDone);
  EXPECT_EQ(Verify(PublicKey()), kExitDone);
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << "temporary file left";
  }
}

struct Refusal {
  const char* name;
  void (*spoil)(const fs::path& file, const fs::path& signature);
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedSignatureTest : public SignUpdateTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedSignatureTest, VerifyRefuses) {
  GetParam().spoil(File(), Signature());
  EXPECT_EQ(Verify(PublicKey()), kExitRefused);
}

INSTANTIATE_TEST_SUITE_P(
    Spoiled, RefusedSignatureTest,
    testing::Values(
        Refusal{"FileByteChanged",
                [](const fs::path& file, const fs::path&) {
                  std::string bytes = ReadFile(file);
                  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
                  WriteFile(file, bytes);
                }},
        Refusal{"FileTruncated",
                [](const fs::path& file, const fs::path&) { fs::resize_file(file, fs::file_size(file) - 1); }},
        Refusal{"FileExtended",
                [](const fs::path& file, const fs::path&) { WriteFile(file, ReadFile(file) + "x"); }},
        Refusal{"SignatureMissing", [](const fs::path&, const fs::path& signature) { fs::remove(signature); }},
        Refusal{"SignatureTruncated",
                [](const fs::path&, const fs::path& signature) { fs::resize_file(signature, 63); }},
        Refusal{"SignatureEmpty", [](const fs::path&, const fs::path& signature) { fs::resize_file(signature, 0); }},
        Refusal{"SignatureOversized",
                [](const fs::path&, const fs::path& signature) {
                  WriteFile(signature, ReadFile(signature) + std::string(1 << 20, '\0'));
                }},
        Refusal{"SignatureInBase64",
                [](const fs::path&, const fs::path& signature) {
                  const auto result = test::RunProgram({"/usr/bin/base64", "-w0", signature.string()});
                  WriteFile(signature, result.output);
                }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SignUpdateTest, AnotherKeyRefuses) {
  EXPECT_EQ(Verify(dir_ / "other" / "update-key.pem"), kExitRefused);
}

TEST_F(SignUpdateTest, KeysOfTheWrongKindFail) {
  EXPECT_EQ(Verify(PrivateKey()), kExitFailed) << "a private key where the public one belongs";
  EXPECT_EQ(Tool({"sign", PublicKey().string(), File().string()}), kExitFailed);
  WriteFile(dir_ / "huge.pem", ReadFile(PrivateKey()) + std::string(16 * 1024, '\n'));
  EXPECT_EQ(Tool({"sign", (dir_ / "huge.pem").string(), File().string()}), kExitFailed) << "key file over 16 KiB";
  EXPECT_EQ(Tool({"sign", (dir_ / "missing.pem").string(), File().string()}), kExitFailed);
  EXPECT_EQ(Tool({"sign", PrivateKey().string(), (dir_ / "missing.zip").string()}), kExitFailed);
  EXPECT_FALSE(fs::exists(dir_ / "missing.zip.sig"));
}

TEST_F(SignUpdateTest, UsageErrors) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"keygen"}, {"sign", PrivateKey().string()},
                                             {"verify", PublicKey().string(), File().string(), "extra"},
                                             {"frobnicate", "x"}}) {
    EXPECT_EQ(Tool(arguments), kExitFailed) << arguments.size() << " arguments";
  }
}

}  // namespace
}  // namespace yarro
