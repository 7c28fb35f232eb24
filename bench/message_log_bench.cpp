// SPDX-License-Identifier: MIT
// The history file: appending messages one by one, each flushed to the disk,
// and the history page's load of a long history.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "client/message_log.h"

namespace yarro {
namespace {

constexpr char kAccount[] = "netbar_01";

// A directory on the disk that holds the build (BENCH_SCRATCH_DIR), removed
// afterwards: flushing to the disk is what an append costs, so a memory
// file system would measure nothing.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& base) {
    std::string pattern = base + "/message-log-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string File() const { return (path_ / "message.log").string(); }

 private:
  std::filesystem::path path_;
};

// A message of the size the portal sends: a short GBK title ("系统消息"),
// about 100 bytes of content and a link, 170 bytes in all.
struct SampleMessage {
  std::string title = "\xcf\xb5\xcd\xb3\xcf\xfb\xcf\xa2 #12345";
  std::string content = std::string(100, 'c');
  std::string link = "http://portal.example/notice?id=12345&from=gateway";
};

void BM_AppendFlushed(benchmark::State& state) {
  ScratchDir dir(BENCH_SCRATCH_DIR);
  MessageLog log;
  if (!log.Open(dir.File(), kAccount)) {
    state.SkipWithError("cannot open the log");
    return;
  }
  const SampleMessage m;
  const SystemTime time = LocalTimeNow();
  for (auto _ : state) {
    if (!log.Append(time, m.title, m.content, m.link)) {
      state.SkipWithError("append failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendFlushed)->Iterations(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr std::uint32_t kStoredMessages = 100000;

// The stored history is written once, in /dev/shm where a flush costs
// nothing (100,000 flushed appends to the disk would take minutes), and
// copied to the disk.
class StoredHistory {
 public:
  StoredHistory() : dir_(BENCH_SCRATCH_DIR) {
    const bool inMemory = std::filesystem::is_directory("/dev/shm");
    ScratchDir build(inMemory ? "/dev/shm" : BENCH_SCRATCH_DIR);
    {
      MessageLog log;
      if (!log.Open(build.File(), kAccount)) std::abort();
      const SampleMessage m;
      const SystemTime time = LocalTimeNow();
      for (std::uint32_t i = 0; i < kStoredMessages; ++i) {
        if (!log.Append(time, m.title, m.content, m.link)) std::abort();
      }
    }
    std::filesystem::copy_file(build.File(), dir_.File());
  }
  std::string File() const { return dir_.File(); }

 private:
  ScratchDir dir_;
};

const StoredHistory& History() {
  static const StoredHistory history;
  return history;
}

// The history page's load: the image, then Read(1..N) in order.
void BM_LoadImageAndReadAll(benchmark::State& state) {
  MessageLog log;
  if (!log.Open(History().File(), kAccount)) {
    state.SkipWithError("cannot open the log");
    return;
  }
  for (auto _ : state) {
    if (!log.LoadImage()) state.SkipWithError("no image");
    std::uint32_t found = 0;
    for (std::uint32_t i = 1; i <= log.Count(); ++i) found += log.Read(i).has_value() ? 1 : 0;
    log.FreeImage();
    if (found != kStoredMessages) state.SkipWithError("messages missing");
  }
  state.SetItemsProcessed(state.iterations() * kStoredMessages);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(History().File())) / 1e6;
}
BENCHMARK(BM_LoadImageAndReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same read without the image, through the reader's 64 KiB window.
void BM_ReadAllFromFile(benchmark::State& state) {
  MessageLog log;
  if (!log.Open(History().File(), kAccount)) {
    state.SkipWithError("cannot open the log");
    return;
  }
  for (auto _ : state) {
    std::uint32_t found = 0;
    for (std::uint32_t i = 1; i <= log.Count(); ++i) found += log.Read(i).has_value() ? 1 : 0;
    if (found != kStoredMessages) state.SkipWithError("messages missing");
  }
  state.SetItemsProcessed(state.iterations() * kStoredMessages);
}
BENCHMARK(BM_ReadAllFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open walks every record's header against the file's size.
void BM_OpenAndCheck(benchmark::State& state) {
  for (auto _ : state) {
    MessageLog log;
    if (!log.Open(History().File(), kAccount) || log.Count() != kStoredMessages) {
      state.SkipWithError("open failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kStoredMessages);
}
BENCHMARK(BM_OpenAndCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace yarro

BENCHMARK_MAIN();
