// SPDX-License-Identifier: MIT
// The Ed25519 check of signed archives: known answers, then every way a
// signature, a key or a file can be wrong.
#include "updater/archive_signature.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Reads two hex digits per byte. The i + 1 < size test drops a trailing odd digit.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// A raw 32-byte Ed25519 public key as PEM: the fixed DER prefix of its
// SubjectPublicKeyInfo (RFC 8410), then the key, in base64.
std::string PublicKeyPem(const std::string& rawKey) {
  const std::string der = FromHex("302a300506032b6570032100") + rawKey;
  // Base64 makes 4 characters per 3 bytes, rounded up, plus one for the terminating zero that
  // EVP_EncodeBlock writes. The DER here is 12 + 32 = 44 bytes, so the buffer is 4 × 15 + 1 = 61.
  std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                     reinterpret_cast<const unsigned char*>(der.data()),
                                     static_cast<int>(der.size()));
  // EVP_EncodeBlock returns the length without the zero, so the resize drops it. No line breaks
  // are inserted, so the 60 characters form a single PEM line.
  base64.resize(static_cast<std::size_t>(length));
  return "-----BEGIN PUBLIC KEY-----\n" + base64 + "\n-----END PUBLIC KEY-----\n";
}

// A public key of another algorithm, as PEM.
std::string OtherAlgorithmPem(const char* algorithm, const char* parameter) {
  // EVP_PKEY_Q_keygen makes a fresh key on each call; only its public half is written out.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, algorithm, parameter),
                                                          &EVP_PKEY_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  // Any failure gives an empty string, which the key check must refuse as well.
  if (!key || !bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1) return {};
  char* data = nullptr;
  // BIO_get_mem_data points into the BIO's own buffer, so the string copies the data before bio is
  // freed.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// RFC 8032 section 7.1, TEST 1 to TEST 3: public key, message, signature.
struct KnownAnswer {
  const char* name;
  const char* publicKey;
  const char* message;
  const char* signature;
};
// Each field is hex, turned into bytes with FromHex; an empty message gives an empty file.
const KnownAnswer kKnownAnswers[] = {
    {"Test1EmptyMessage", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"Test2OneByte", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"Test3TwoBytes", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

void PrintTo(const KnownAnswer& answer, std::ostream* out) { *out << answer.name; }

// One signed file with its key, laid out as the updater finds them.
struct SignedFile {
  // Members initialise in declaration order, so dir exists before the three paths are built from
  // it.
  test::TempDir dir;
  fs::path key = dir / kUpdateKeyFile;
  fs::path file = dir / "update.zip";
  fs::path signature = dir / "update.zip.sig";

  // All three files are written up front, so each test changes only the one it is about.
  explicit SignedFile(const KnownAnswer& answer) {
    WriteFile(key, PublicKeyPem(FromHex(answer.publicKey)));
    WriteFile(file, FromHex(answer.message));
    WriteFile(signature, FromHex(answer.signature));
  }
  // Only the key and the file are passed; the signature is found beside the file, as
  // SignatureFileFor shows.
  SignatureCheck Check() const { return CheckFileSignature(key, file); }
};

class KnownAnswerTest : public testing::TestWithParam<KnownAnswer> {};

TEST_P(KnownAnswerTest, Verifies) {
  EXPECT_EQ(SignedFile(GetParam()).Check(), SignatureCheck::kValid);
}

TEST_P(KnownAnswerTest, EverySingleBitFlipOfTheSignatureIsRefused) {
  SignedFile signedFile(GetParam());
  const std::string good = FromHex(GetParam().signature);
  // Flips each of the 512 bits of the 64-byte signature in turn; for example, bit 9 is byte 1 with
  // mask 0x02. ASSERT stops at the first accepted flip.
  for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
    std::string flipped = good;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    WriteFile(signedFile.signature, flipped);
    ASSERT_EQ(signedFile.Check(), SignatureCheck::kMismatch) << "bit " << bit;
  }
}

TEST_P(KnownAnswerTest, EveryTruncationAndExtensionOfTheSignatureIsRefused) {
  SignedFile signedFile(GetParam());
  const std::string good = FromHex(GetParam().signature);
  // Every length from 0 to 63 bytes counts as malformed, not as a mismatch. The longer signatures
  // below, up to 64 + 100000 bytes, are malformed too.
  for (std::size_t length = 0; length < good.size(); ++length) {
    WriteFile(signedFile.signature, good.substr(0, length));
    ASSERT_EQ(signedFile.Check(), SignatureCheck::kSignatureMalformed) << length << " bytes";
  }
  for (const std::string& longer : {good + '\0', good + good, good + std::string(100000, 'x')}) {
    WriteFile(signedFile.signature, longer);
    EXPECT_EQ(signedFile.Check(), SignatureCheck::kSignatureMalformed) << longer.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Rfc8032, KnownAnswerTest, testing::ValuesIn(kKnownAnswers),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ArchiveSignatureTest, AChangedFileIsRefused) {
  // Uses the two-byte message of TEST 3, so all 16 of its bits are flipped.
  SignedFile signedFile(kKnownAnswers[2]);
  const std::string message = FromHex(kKnownAnswers[2].message);
  for (std::size_t bit = 0; bit < message.size() * 8; ++bit) {
    std::string flipped = message;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    WriteFile(signedFile.file, flipped);
    EXPECT_EQ(signedFile.Check(), SignatureCheck::kMismatch) << "bit " << bit;
  }
  // A one-byte prefix, an appended zero byte and an empty file each change what was signed.
  for (const std::string& changed : {message.substr(0, 1), message + '\0', std::string()}) {
    WriteFile(signedFile.file, changed);
    EXPECT_EQ(signedFile.Check(), SignatureCheck::kMismatch) << changed.size() << " bytes";
  }
}

TEST(ArchiveSignatureTest, AnotherKeysSignatureIsRefused) {
  SignedFile signedFile(kKnownAnswers[2]);
  // Swaps in TEST 2's key for TEST 3's signature: a well-formed key that does not match.
  WriteFile(signedFile.key, PublicKeyPem(FromHex(kKnownAnswers[1].publicKey)));
  EXPECT_EQ(signedFile.Check(), SignatureCheck::kMismatch);
}

TEST(ArchiveSignatureTest, AMissingSignatureIsRefused) {
  SignedFile signedFile(kKnownAnswers[2]);
  fs::remove(signedFile.signature);
  EXPECT_EQ(signedFile.Check(), SignatureCheck::kSignatureMissing);
}

TEST(ArchiveSignatureTest, AMissingFileIsRefused) {
  SignedFile signedFile(kKnownAnswers[2]);
  fs::remove(signedFile.file);
  EXPECT_EQ(signedFile.Check(), SignatureCheck::kFileUnreadable);
}

// A file past the bound is refused from its size alone: a sparse file of
// 1 GiB + 1 byte costs no disk and is never read.
TEST(ArchiveSignatureTest, AFileLargerThanTheBoundIsRefusedUnread) {
  SignedFile signedFile(kKnownAnswers[2]);
  // truncate extends the file to the bound plus one byte without writing any data.
  ASSERT_EQ(::truncate(signedFile.file.c_str(), static_cast<off_t>(kMaxSignedFileBytes + 1)), 0);
  EXPECT_EQ(signedFile.Check(), SignatureCheck::kFileUnreadable);
}

struct BadKey {
  const char* name;
  std::string pem;
};

void PrintTo(const BadKey& key, std::ostream* out) { *out << key.name; }

class BadKeyTest : public testing::TestWithParam<BadKey> {};

TEST_P(BadKeyTest, IsRefused) {
  SignedFile signedFile(kKnownAnswers[2]);
  WriteFile(signedFile.key, GetParam().pem);
  EXPECT_EQ(signedFile.Check(), SignatureCheck::kKeyUnusable);
}

// Built during static initialisation from TEST 3's key; the truncated and padded rows derive from
// it.
const std::string kGoodPem = PublicKeyPem(FromHex(kKnownAnswers[2].publicKey));

// Every row must end as kKeyUnusable: text that is not PEM, half a PEM, the 32 raw key bytes
// without armour, a valid key padded past kMaxKeyFileBytes, and well-formed keys of two other
// algorithms.
INSTANTIATE_TEST_SUITE_P(
    Keys, BadKeyTest,
    testing::Values(BadKey{"Empty", ""}, BadKey{"Garbage", "not a key at all\n"},
                    BadKey{"TruncatedPem", kGoodPem.substr(0, kGoodPem.size() / 2)},
                    BadKey{"RawKeyBytes", FromHex(kKnownAnswers[2].publicKey)},
                    // A good key followed by padding past 16 KiB.
                    BadKey{"LargerThanTheBound", kGoodPem + std::string(kMaxKeyFileBytes, '\n')},
                    BadKey{"EllipticCurveKey", OtherAlgorithmPem("EC", "P-256")},
                    BadKey{"X25519Key", OtherAlgorithmPem("X25519", nullptr)}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ArchiveSignatureTest, AMissingOrDirectoryKeyIsRefused) {
  SignedFile signedFile(kKnownAnswers[2]);
  fs::remove(signedFile.key);
  EXPECT_EQ(signedFile.Check(), SignatureCheck::kKeyUnusable);
  // A directory at the key's path is refused just as a missing key is.
  fs::create_directory(signedFile.key);
  EXPECT_EQ(signedFile.Check(), SignatureCheck::kKeyUnusable);
}

TEST(ReadFileUpToTest, ReadsUpToTheBoundAndRefusesPastIt) {
  test::TempDir dir;
  WriteFile(dir / "f", std::string(100, 'a'));
  // The bound is inclusive: 100 bytes are read with bound 100 and refused with bound 99.
  EXPECT_EQ(ReadFileUpTo(dir / "f", 100), std::string(100, 'a'));
  EXPECT_EQ(ReadFileUpTo(dir / "f", 99), std::nullopt);
  WriteFile(dir / "empty", "");
  // An empty file with bound 0 gives an empty string, not nullopt, so empty and unreadable stay
  // distinct.
  EXPECT_EQ(ReadFileUpTo(dir / "empty", 0), std::string());
  EXPECT_EQ(ReadFileUpTo(dir / "missing", 100), std::nullopt);
  EXPECT_EQ(ReadFileUpTo(dir.path(), 1 << 20), std::nullopt) << "a directory";
}

TEST(ArchiveSignatureTest, SignatureLiesBesideTheFile) {
  EXPECT_EQ(SignatureFileFor("/c/update.zip"), fs::path("/c/update.zip.sig"));
}

}  // namespace
}  // namespace yarro
