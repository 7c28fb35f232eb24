// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <ostream>

#include "updater/zip/zip_error.h"

namespace yarro {
namespace {

// One expected mapping from an error number to a cause.
struct CauseCase {
  int errorNumber;
  int cause;
};

// Shown as, for example, "-102 -> 11".
void PrintTo(const CauseCase& row, std::ostream* out) { *out << row.errorNumber << " -> " << row.cause; }

class ZipCauseTest : public ::testing::TestWithParam<CauseCase> {};

// By the rows, zlib's positive codes map to n+1 and its negative codes to 3-n (-5 gives 8), -101
// to -109 map to -n-91 (-102 gives 11), and 0, 3, -7, -100 and -110 all give 1.
TEST_P(ZipCauseTest, MapsErrorNumberToCause) {
  EXPECT_EQ(ZipCauseFromErrorNumber(GetParam().errorNumber), GetParam().cause);
}

// zlib's codes: 1 Z_STREAM_END, 2 Z_NEED_DICT, -1 Z_ERRNO ... -6 Z_VERSION_ERROR.
INSTANTIATE_TEST_SUITE_P(Table, ZipCauseTest,
                         ::testing::Values(CauseCase{1, 2}, CauseCase{2, 3}, CauseCase{-1, 4}, CauseCase{-3, 6},
                                           CauseCase{-5, 8}, CauseCase{-6, 9}, CauseCase{-101, 10},
                                           CauseCase{-102, 11}, CauseCase{-109, 18}, CauseCase{0, 1},
                                           CauseCase{-7, 1}, CauseCase{-100, 1}, CauseCase{-110, 1},
                                           CauseCase{3, 1}),
                         [](const auto& row) {
                           // Test names cannot hold '-', so -102 is named Minus102.
                           const int n = row.param.errorNumber;
                           return (n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n));
                         });

// Besides the cause and the archive path, what() must carry the text "cause=11".
TEST(ZipErrorTest, CarriesCauseAndArchive) {
  const ZipError error = ZipError::FromErrorNumber(kZipBadCrc, "/tmp/update.zip");
  EXPECT_EQ(error.cause(), 11);
  EXPECT_EQ(error.archive(), "/tmp/update.zip");
  EXPECT_NE(std::string(error.what()).find("cause=11"), std::string::npos);
}

}  // namespace
}  // namespace yarro
