// SPDX-License-Identifier: MIT
#include "protocol/md5.h"

#include <bit>
#include <cstring>

namespace yarro {
namespace {

// MD5 consumes input in 64-byte blocks, read as sixteen 32-bit words.
constexpr std::size_t kBlockSize = 64;

// The four auxiliary functions of RFC 1321 in equivalent forms that keep
// the chain through b short: the message word and constant are added first,
// F is a bit select, and G = (b & d) + (c & ~d) (the two terms never share
// a bit) leaves a single operation on b.
template <int Shift>
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t) {
  a += x + t;
  // Where a bit of b is 1 the result takes c's bit, and where it is 0 it takes d's: b=1, c=0, d=1
  // gives 1^(1&1)=0, which is c.
  a += d ^ (b & (c ^ d));
  // The rotation amount is the template argument, so each of the 64 steps uses a fixed rotation.
  // Adding b afterwards links this step to the register updated just before it.
  a = std::rotl(a, Shift) + b;
}
template <int Shift>
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t) {
  a += x + t;
  // G takes c's bits where d is 0 and b's bits where d is 1. Adding the two halves separately
  // means only the second addition depends on b.
  a += c & ~d;
  a += b & d;
  a = std::rotl(a, Shift) + b;
}
template <int Shift>
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t) {
  a += x + t;
  // H is the bitwise parity of b, c and d.
  a += b ^ c ^ d;
  a = std::rotl(a, Shift) + b;
}
template <int Shift>
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t x,
                  std::uint32_t t) {
  a += x + t;
  a += c ^ (b | ~d);
  a = std::rotl(a, Shift) + b;
}

inline std::uint32_t LoadLittle32(const std::uint8_t* p) {
  // On a little-endian host the word is copied with memcpy, which works for any alignment of p.
  // Elsewhere it is assembled from the bytes, lowest first.
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
  } else {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
}

// The value is written a byte at a time, lowest first, so the output is the same on any host.
inline void StoreLittle32(std::uint32_t value, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
  p[3] = static_cast<std::uint8_t>(value >> 24);
}

// Folds `count` 64-byte blocks into the state. The 64 steps are written out:
// the step constants are the integer parts of 2^32 * |sin(i)|, i = 1..64.
void ProcessBlocks(std::uint32_t state[4], const std::uint8_t* data, std::size_t count) {
  std::uint32_t x[16];
  for (; count > 0; --count, data += kBlockSize) {
    // Words are read little-endian as RFC 1321 specifies: bytes 01 02 03 04 become 0x04030201.
    for (int i = 0; i < 16; ++i) x[i] = LoadLittle32(data + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Round 1
    StepF<7>(a, b, c, d, x[0], 0xd76aa478);
    // Each step updates one register, cycling through a, d, c, b, while the other three fill the
    // b, c, d roles in shifted order.
    StepF<12>(d, a, b, c, x[1], 0xe8c7b756);
    StepF<17>(c, d, a, b, x[2], 0x242070db);
    StepF<22>(b, c, d, a, x[3], 0xc1bdceee);
    StepF<7>(a, b, c, d, x[4], 0xf57c0faf);
    StepF<12>(d, a, b, c, x[5], 0x4787c62a);
    StepF<17>(c, d, a, b, x[6], 0xa8304613);
    StepF<22>(b, c, d, a, x[7], 0xfd469501);
    StepF<7>(a, b, c, d, x[8], 0x698098d8);
    StepF<12>(d, a, b, c, x[9], 0x8b44f7af);
    StepF<17>(c, d, a, b, x[10], 0xffff5bb1);
    StepF<22>(b, c, d, a, x[11], 0x895cd7be);
    StepF<7>(a, b, c, d, x[12], 0x6b901122);
    StepF<12>(d, a, b, c, x[13], 0xfd987193);
    StepF<17>(c, d, a, b, x[14], 0xa679438e);
    StepF<22>(b, c, d, a, x[15], 0x49b40821);
    // Round 2
    StepG<5>(a, b, c, d, x[1], 0xf61e2562);
    StepG<9>(d, a, b, c, x[6], 0xc040b340);
    StepG<14>(c, d, a, b, x[11], 0x265e5a51);
    StepG<20>(b, c, d, a, x[0], 0xe9b6c7aa);
    StepG<5>(a, b, c, d, x[5], 0xd62f105d);
    StepG<9>(d, a, b, c, x[10], 0x02441453);
    StepG<14>(c, d, a, b, x[15], 0xd8a1e681);
    StepG<20>(b, c, d, a, x[4], 0xe7d3fbc8);
    StepG<5>(a, b, c, d, x[9], 0x21e1cde6);
    StepG<9>(d, a, b, c, x[14], 0xc33707d6);
    StepG<14>(c, d, a, b, x[3], 0xf4d50d87);
    StepG<20>(b, c, d, a, x[8], 0x455a14ed);
    StepG<5>(a, b, c, d, x[13], 0xa9e3e905);
    StepG<9>(d, a, b, c, x[2], 0xfcefa3f8);
    StepG<14>(c, d, a, b, x[7], 0x676f02d9);
    StepG<20>(b, c, d, a, x[12], 0x8d2a4c8a);
    // Round 3
    StepH<4>(a, b, c, d, x[5], 0xfffa3942);
    StepH<11>(d, a, b, c, x[8], 0x8771f681);
    StepH<16>(c, d, a, b, x[11], 0x6d9d6122);
    StepH<23>(b, c, d, a, x[14], 0xfde5380c);
    StepH<4>(a, b, c, d, x[1], 0xa4beea44);
    StepH<11>(d, a, b, c, x[4], 0x4bdecfa9);
    StepH<16>(c, d, a, b, x[7], 0xf6bb4b60);
    StepH<23>(b, c, d, a, x[10], 0xbebfbc70);
    StepH<4>(a, b, c, d, x[13], 0x289b7ec6);
    StepH<11>(d, a, b, c, x[0], 0xeaa127fa);
    StepH<16>(c, d, a, b, x[3], 0xd4ef3085);
    StepH<23>(b, c, d, a, x[6], 0x04881d05);
    StepH<4>(a, b, c, d, x[9], 0xd9d4d039);
    StepH<11>(d, a, b, c, x[12], 0xe6db99e5);
    StepH<16>(c, d, a, b, x[15], 0x1fa27cf8);
    StepH<23>(b, c, d, a, x[2], 0xc4ac5665);
    // Round 4
    StepI<6>(a, b, c, d, x[0], 0xf4292244);
    StepI<10>(d, a, b, c, x[7], 0x432aff97);
    StepI<15>(c, d, a, b, x[14], 0xab9423a7);
    StepI<21>(b, c, d, a, x[5], 0xfc93a039);
    StepI<6>(a, b, c, d, x[12], 0x655b59c3);
    StepI<10>(d, a, b, c, x[3], 0x8f0ccc92);
    StepI<15>(c, d, a, b, x[10], 0xffeff47d);
    StepI<21>(b, c, d, a, x[1], 0x85845dd1);
    StepI<6>(a, b, c, d, x[8], 0x6fa87e4f);
    StepI<10>(d, a, b, c, x[15], 0xfe2ce6e0);
    StepI<15>(c, d, a, b, x[6], 0xa3014314);
    StepI<21>(b, c, d, a, x[13], 0x4e0811a1);
    StepI<6>(a, b, c, d, x[4], 0xf7537e82);
    StepI<10>(d, a, b, c, x[11], 0xbd3af235);
    StepI<15>(c, d, a, b, x[2], 0x2ad7d2bb);
    StepI<21>(b, c, d, a, x[9], 0xeb86d391);

    // These additions wrap modulo 2^32, as the algorithm requires; unsigned overflow is well
    // defined in C++.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
  }
}

}  // namespace

void Md5(const void* data, std::size_t length, std::uint8_t digest[kMd5DigestSize]) {
  // These are the standard initial chaining values of RFC 1321.
  std::uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  const std::size_t whole = length / kBlockSize;
  // Whole blocks are hashed straight from the input; only the final partial block is copied into
  // tail.
  ProcessBlocks(state, bytes, whole);

  // The tail: the remaining bytes, 0x80, zeros, and the length in bits as a
  // little-endian 64-bit number; one block, or two when fewer than 9 bytes
  // of room are left after the tail.
  std::uint8_t tail[2 * kBlockSize] = {};
  const std::size_t rest = length % kBlockSize;
  if (rest > 0) std::memcpy(tail, bytes + whole * kBlockSize, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 bytes of room. Rest 55 fits one block, with the
  // length at bytes 56-63. Rest 56 needs two blocks, with the length at bytes 120-127. An empty
  // input gives one block starting with 0x80.
  const std::size_t tailBlocks = rest + 9 <= kBlockSize ? 1 : 2;
  // The length is counted in bits and computed in 64 bits, so an input of 512 MiB or more carries
  // its high bits into the second stored word.
  const std::uint64_t bits = static_cast<std::uint64_t>(length) * 8;
  std::uint8_t* lengthField = tail + tailBlocks * kBlockSize - 8;
  StoreLittle32(static_cast<std::uint32_t>(bits), lengthField);
  StoreLittle32(static_cast<std::uint32_t>(bits >> 32), lengthField + 4);
  ProcessBlocks(state, tail, tailBlocks);

  // The digest is the four state words, each written little-endian, with state[0] first.
  for (int i = 0; i < 4; ++i) StoreLittle32(state[i], digest + 4 * i);
}

}  // namespace yarro
