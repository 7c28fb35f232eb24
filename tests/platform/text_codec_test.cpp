// SPDX-License-Identifier: MIT
#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace yarro {
namespace {

TEST(TextCodecTest, RoundTripsChineseThroughGbk) {
  const std::string utf8 = "Yarro网吧网关";
  const std::string gbk = Utf8ToGbk(utf8);
  // "网吧网关" is 4 characters, 2 bytes each in GBK.
  EXPECT_EQ(gbk.size(), 5u + 8u);
  EXPECT_EQ(gbk.substr(5, 2), "\xCD\xF8");
  EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(TextCodecTest, DamagedGbkStillConverts) {
  // A lead byte cut off at the end of the text.
  EXPECT_EQ(GbkToUtf8("ab\xCD"), "ab\xEF\xBF\xBD");
  EXPECT_EQ(GbkToUtf8(""), "");
}

}  // namespace
}  // namespace yarro
