// SPDX-License-Identifier: MIT
#include <benchmark/benchmark.h>

#include <vector>

#include "protocol/md5.h"

namespace yarro {
namespace {

void BM_Md5(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> data(size, 0x5A);
  std::uint8_t digest[kMd5DigestSize];
  for (auto _ : state) {
    Md5(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// 16 KiB: the block size compared with `openssl speed md5`; 100 bytes: a
// message-sized input.
BENCHMARK(BM_Md5)->Arg(16384)->Arg(100);

}  // namespace
}  // namespace yarro
