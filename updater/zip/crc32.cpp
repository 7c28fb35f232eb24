// SPDX-License-Identifier: MIT
#include "updater/zip/crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <algorithm>

namespace yarro {
namespace {

// zlib takes at most a uInt at a time.
std::uint32_t TableCrc32(std::uint32_t crc, const unsigned char* data, std::size_t length) {
  while (length > 0) {
    const std::size_t step = std::min<std::size_t>(length, 1U << 30);
    crc = static_cast<std::uint32_t>(crc32_z(crc, data, step));
    data += step;
    length -= step;
  }
  return crc;
}

#if defined(__x86_64__)

// Below this the setup costs more than the table walk.
constexpr std::size_t kFoldMinimumBytes = 64;

bool HasCarrylessMultiply() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
}

// The reflected CRC-32 polynomial 0x104C11DB7 works on bit-reversed data, so
// folding a 128-bit lane forward by n bits is a carry-less multiply of each
// half by x^k mod P for the matching k. The constants are those powers,
// bit-reflected and shifted left one bit:
//   fold 512 bits (four lanes):  x^(4*128+32) and x^(4*128-32)
//   fold 128 bits (one lane):    x^(128+32) and x^(128-32)
//   fold the last 64 bits:       x^64
// and, for the final Barrett reduction, P itself and floor(x^64 / P).
constexpr long long kFold4Low = 0x154442bd4;
constexpr long long kFold4High = 0x1c6e41596;
constexpr long long kFold1Low = 0x1751997d0;
constexpr long long kFold1High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641;
constexpr long long kBarrettQuotient = 0x1f7011641;

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i lane, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00), _mm_clmulepi64_si128(lane, constants, 0x11));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i Load(const unsigned char* data) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
}

// The bare (not inverted) CRC state over `length` bytes, a multiple of 16 and
// at least 64.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t FoldCrc32(std::uint32_t state, const unsigned char* data,
                                                                  std::size_t length) {
  __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x1 = Load(data + 16);
  __m128i x2 = Load(data + 32);
  __m128i x3 = Load(data + 48);
  data += 64;
  length -= 64;

  const __m128i fold4 = _mm_set_epi64x(kFold4High, kFold4Low);
  while (length >= 64) {
    x0 = _mm_xor_si128(Fold(x0, fold4), Load(data));
    x1 = _mm_xor_si128(Fold(x1, fold4), Load(data + 16));
    x2 = _mm_xor_si128(Fold(x2, fold4), Load(data + 32));
    x3 = _mm_xor_si128(Fold(x3, fold4), Load(data + 48));
    data += 64;
    length -= 64;
  }

  const __m128i fold1 = _mm_set_epi64x(kFold1High, kFold1Low);
  x0 = _mm_xor_si128(Fold(x0, fold1), x1);
  x0 = _mm_xor_si128(Fold(x0, fold1), x2);
  x0 = _mm_xor_si128(Fold(x0, fold1), x3);
  while (length >= 16) {
    x0 = _mm_xor_si128(Fold(x0, fold1), Load(data));
    data += 16;
    length -= 16;
  }

  // 128 bits to 64: the low half times x^(128-32) onto the high half (this
  // also appends the 32 zero bits a CRC ends with).
  x0 = _mm_xor_si128(_mm_clmulepi64_si128(fold1, x0, 0x01), _mm_srli_si128(x0, 8));
  // 64 bits to 32 more: the low 32 bits times x^64 onto the rest.
  const __m128i low32 = _mm_setr_epi32(-1, 0, 0, 0);
  x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), _mm_set_epi64x(0, kFold64), 0x00),
                     _mm_srli_si128(x0, 4));
  // Barrett reduction to the 32-bit remainder.
  const __m128i barrett = _mm_set_epi64x(kBarrettQuotient, kPolynomial);
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), barrett, 0x10), low32);
  t = _mm_clmulepi64_si128(t, barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x0, t), 1));
}

const bool kCanFold = HasCarrylessMultiply();

#endif

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, const unsigned char* data, std::size_t length) {
#if defined(__x86_64__)
  if (kCanFold && length >= kFoldMinimumBytes) {
    const std::size_t folded = length & ~std::size_t{15};
    const std::uint32_t state = FoldCrc32(~crc, data, folded);
    return TableCrc32(~state, data + folded, length - folded);
  }
#endif
  return TableCrc32(crc, data, length);
}

}  // namespace yarro
