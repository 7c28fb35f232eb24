// SPDX-License-Identifier: MIT
// Opening the history page over a long history: the history file opened as
// the signed-in client opens it, the page made (it reads every record of
// the file once and lists them), shown, and the event loop turned until
// the list has painted its first rows; then the page alone shown again, as
// when the operator switches to it. Offscreen; README "History page".
//
//   ./build/bench/history_page_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "client/history_page.h"
#include "client/message_log.h"
#include "client/state/client_state.h"
#include "platform/ui/gbk_text.h"

namespace yarro {
namespace {

constexpr const char* kAccount = "bench_cafe";

// The history files, one per size, made once per run. They live on tmpfs
// where there is one: every append flushes its record to the disk, which
// on a disk takes minutes for 100,000 records and is not what is measured.
class HistoryFiles {
 public:
  ~HistoryFiles() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

  // A YARRO_HOME whose message.log holds `count` messages of kAccount, of
  // the portal's usual size: a GBK title, 100 bytes of content, a link.
  std::string HomeWith(std::uint32_t count) {
    auto it = homes_.find(count);
    if (it != homes_.end()) return it->second;
    const std::string home = (Root() / ("home-" + std::to_string(count))).string();
    std::filesystem::create_directories(home);
    MessageLog log;
    if (!log.Open(home + "/message.log", kAccount)) std::abort();
    const std::string content =
        ToGbk(QStringLiteral("今晚二十三点至次日一点网关停机维护，期间无法登录，请提前安排好上网时间。").repeated(2).left(50));
    for (std::uint32_t i = 0; i < count; ++i) {
      SystemTime time{2024, static_cast<std::uint16_t>(1 + i % 12), 1, static_cast<std::uint16_t>(1 + i % 28),
                      static_cast<std::uint16_t>(i % 24), static_cast<std::uint16_t>(i % 60),
                      static_cast<std::uint16_t>(i % 60), 0};
      const std::string title = ToGbk(QStringLiteral("系统通知 %1").arg(i));
      const std::string link = "http://portal.example/notice/" + std::to_string(i);
      if (!log.Append(time, title, content, link)) std::abort();
    }
    homes_.emplace(count, home);
    return home;
  }

 private:
  const std::filesystem::path& Root() {
    if (root_.empty()) {
      const bool shm = std::filesystem::is_directory("/dev/shm");
      std::string pattern =
          ((shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) / "yarro-bench-XXXXXX")
              .string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      root_ = pattern;
    }
    return root_;
  }

  std::filesystem::path root_;
  std::map<std::uint32_t, std::string> homes_;
};

HistoryFiles& Files() {
  static HistoryFiles files;
  return files;
}

// Notes the first paint of the list's rows.
class PaintWatch : public QObject {
 public:
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void BM_OpenHistoryPage(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  ::setenv("YARRO_HOME", Files().HomeWith(count).c_str(), 1);
  for (auto _ : state) {
    ClientState client;
    client.Log().Open(MessageLog::DefaultPath(), kAccount);
    auto* page = new HistoryPage(client.Session(), [] {});
    PaintWatch watch;
    page->List()->viewport()->installEventFilter(&watch);
    page->resize(750, 575);
    page->show();
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (page->Model().rowCount() != static_cast<int>(count)) state.SkipWithError("not every message listed");

    state.PauseTiming();
    delete page;
    state.ResumeTiming();
  }
  state.counters["messages"] = count;
}
BENCHMARK(BM_OpenHistoryPage)->Arg(0)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the operator waits for when choosing "历史消息": the client makes
// the page at sign-in, so here it is only shown and painted.
void BM_ShowHistoryPage(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  ::setenv("YARRO_HOME", Files().HomeWith(count).c_str(), 1);
  ClientState client;
  client.Log().Open(MessageLog::DefaultPath(), kAccount);
  HistoryPage page(client.Session(), [] {});
  page.resize(750, 575);
  PaintWatch watch;
  page.List()->viewport()->installEventFilter(&watch);
  for (auto _ : state) {
    watch.painted = false;
    page.show();
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    page.hide();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["messages"] = count;
}
BENCHMARK(BM_ShowHistoryPage)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of the making that reads the file: one image, every record deciphered.
void BM_ReadHistoryFile(benchmark::State& state) {
  const auto count = static_cast<std::uint32_t>(state.range(0));
  const std::string path = Files().HomeWith(count) + "/message.log";
  for (auto _ : state) {
    MessageLog log;
    log.Open(path, kAccount);
    log.LoadImage();
    std::uint32_t read = 0;
    for (std::uint32_t i = 1; i <= log.Count(); ++i) read += log.Read(i).has_value() ? 1 : 0;
    log.FreeImage();
    if (read != count) state.SkipWithError("a record did not read");
  }
}
BENCHMARK(BM_ReadHistoryFile)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace yarro

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
