// SPDX-License-Identifier: MIT
#include "protocol/tea.h"

#include "protocol/tea_words.h"

namespace yarro {

// Both words are read into locals before anything is written, so `in` and `out` may share a
// buffer; LoadTeaKey decodes the key again on every call.
void TeaEncryptBlock(const std::uint8_t in[kTeaBlockSize], const std::uint8_t key[kTeaKeySize],
                     std::uint8_t out[kTeaBlockSize]) {
  std::uint32_t y = ReadBig32(in), z = ReadBig32(in + 4);
  TeaEncryptWords(y, z, LoadTeaKey(key));
  WriteBig32(y, out);
  WriteBig32(z, out + 4);
}

void TeaDecryptBlock(const std::uint8_t in[kTeaBlockSize], const std::uint8_t key[kTeaKeySize],
                     std::uint8_t out[kTeaBlockSize]) {
  std::uint32_t y = ReadBig32(in), z = ReadBig32(in + 4);
  // TeaDecryptWords runs the cycles backward from sum = delta × 16, undoing TeaEncryptWords under
  // the same key.
  TeaDecryptWords(y, z, LoadTeaKey(key));
  WriteBig32(y, out);
  WriteBig32(z, out + 4);
}

}  // namespace yarro
