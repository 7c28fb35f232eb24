// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/cipher.h"

namespace yarro {
namespace {

const std::uint8_t kKey[kTeaKeySize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Throughput counts the message bytes in every benchmark, so the bare block
// loops (over the ciphertext's length) compare directly with the cipher.
void SetThroughput(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_CipherEncrypt(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> message(size, 0x5A), out(size + 17);
  std::size_t outLength = 0;
  for (auto _ : state) {
    CipherEncrypt(message.data(), size, kKey, out.data(), outLength);
    benchmark::DoNotOptimize(out.data());
  }
  SetThroughput(state);
}

void BM_CipherDecrypt(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> message(size, 0x5A), ciphertext(size + 17), out(size);
  std::size_t cipherLength = 0;
  CipherEncrypt(message.data(), size, kKey, ciphertext.data(), cipherLength);
  for (auto _ : state) {
    std::size_t outLength = out.size();
    if (!CipherDecrypt(ciphertext.data(), cipherLength, kKey, out.data(), outLength)) state.SkipWithError("decrypt");
    benchmark::DoNotOptimize(out.data());
  }
  SetThroughput(state);
}

// The references: the block function alone over as many blocks as the
// cipher processes for the same message. In the plain loop the blocks are
// independent, so the processor overlaps consecutive ones; in the chained
// loop each block is the previous one's output, the same dependency the
// cipher's chaining has, so it shows what the chaining itself costs.
template <void (*Block)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*)>
void BM_BareBlockLoop(benchmark::State& state) {
  const std::size_t length = CipherOutputLength(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> in(length, 0x5A), out(length);
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < length; pos += kTeaBlockSize) Block(in.data() + pos, kKey, out.data() + pos);
    benchmark::DoNotOptimize(out.data());
  }
  SetThroughput(state);
}

template <void (*Block)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*)>
void BM_ChainedBlockLoop(benchmark::State& state) {
  const std::size_t length = CipherOutputLength(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> blocks(length + kTeaBlockSize, 0x5A);
  for (auto _ : state) {
    for (std::size_t pos = kTeaBlockSize; pos <= length; pos += kTeaBlockSize) {
      Block(blocks.data() + pos - kTeaBlockSize, kKey, blocks.data() + pos);
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  SetThroughput(state);
}

BENCHMARK(BM_CipherEncrypt)->Arg(16384)->Arg(100);
BENCHMARK(BM_BareBlockLoop<TeaEncryptBlock>)->Name("BM_TeaEncryptBlockLoop")->Arg(16384)->Arg(100);
BENCHMARK(BM_ChainedBlockLoop<TeaEncryptBlock>)->Name("BM_TeaEncryptBlockChain")->Arg(16384)->Arg(100);
BENCHMARK(BM_CipherDecrypt)->Arg(16384)->Arg(100);
BENCHMARK(BM_BareBlockLoop<TeaDecryptBlock>)->Name("BM_TeaDecryptBlockLoop")->Arg(16384)->Arg(100);
BENCHMARK(BM_ChainedBlockLoop<TeaDecryptBlock>)->Name("BM_TeaDecryptBlockChain")->Arg(16384)->Arg(100);

}  // namespace
}  // namespace yarro
