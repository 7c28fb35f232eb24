// SPDX-License-Identifier: MIT
// client_start_bench: the client's own cost above the web engine it embeds,
// side by side with a bare Qt program that shows one QWebEngineView
// (bare_web_view) on the same page served on loopback:
//
//   SignInDialogWithNotice  process start to the sign-in dialog painted with
//                           its notice page loaded, against the bare view
//                           painted with that page loaded
//   ReloginToPortal         "-relogin ACCOUNT -" start to the main window
//                           painted signed in with its portal page loaded
//   SignedInIdleMemory      proportional set size of the signed-in client's
//                           whole process tree, idle with the portal page,
//                           against the bare view's with that page
//
// The client runs as client_start_probe (RunClient with an observer that
// prints when windows paint and pages load). Everything runs on a virtual
// display of its own (Xvfb) with the gateway server and nginx on 127.0.0.1;
// each program gets fresh YARRO_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR,
// and is ended with every process it started once measured.
//
// YARRO_BENCH_MARKS=1 in the environment prints every run's marks on
// standard error: where each start spends its time.
#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/marked_program.h"
#include "protocol/md5.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_display.h"

namespace yarro::bench {
namespace {

constexpr const char* kAccount = "bench_cafe";
constexpr const char* kPassword = "bench1234";
constexpr const char* kNoticePath = "/gateway/login_right.htm";
constexpr const char* kPortalPath = "/gateway/index.shtml";

// One start takes well under a second here, a few seconds on a loaded
// machine; a start that has not shown its page within this bound is
// broken, not slow.
constexpr auto kStartLimit = std::chrono::seconds(90);
// Once the page has loaded, the programs are left alone this long before
// their memory is read, so that what the start-up allocated and dropped
// (the sign-in dialog with its browser, the engine's start-up work) is
// gone and the figure is the idle one. The client's first keep-alive after
// sign-in goes out in this time as well.
constexpr auto kIdleSettle = std::chrono::seconds(5);

// What every run shares: a virtual display, the portal pages and the
// gateway server with the benchmark's account.
class Stage {
 public:
  Stage() : portal_(YARRO_PORTAL_ROOT, "types { text/html html htm shtml; }\n    charset utf-8;") {
    const std::string database = (work_ / "gateway.db").string();
    const bool added = test::RunProgram({YARRO_GATEWAYD, "account", "add", "--db", database, kAccount, kPassword})
                           .exitCode == 0;
    // Every run signs the same account in and is then killed without
    // signing out: a new sign-in forces the earlier session out instead of
    // being refused as "already signed in".
    const bool kick =
        test::RunProgram({YARRO_GATEWAYD, "set", "--db", database, "duplicate-sign-in", "kick"}).exitCode == 0;
    if (added && kick) {
      gateway_ = std::make_unique<test::GatewayServerProcess>(YARRO_GATEWAYD, database, std::vector<std::string>{},
                                                              (work_ / "gateway.log").string());
    }
  }

  std::string Problem() const {
    if (!display_.started()) return "Xvfb did not start";
    if (!portal_.started()) return "nginx did not start";
    if (!gateway_ || gateway_->port() == 0) return "the gateway server did not start";
    return {};
  }

  std::string PageUrl(const char* path) const { return portal_.baseUrl() + path; }

  // What a run's programs see: the display, the servers, and a settings
  // store, configuration and runtime directory of the run's own.
  std::vector<std::string> Environment(const test::TempDir& run) const {
    const std::filesystem::path runtime = run / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    std::vector<std::string> environment = {
        "DISPLAY=" + display_.name(),
        "QT_QPA_PLATFORM=xcb",
        "YARRO_HOME=" + (run / "home").string(),
        "XDG_CONFIG_HOME=" + (run / "config").string(),
        "XDG_RUNTIME_DIR=" + runtime.string(),
        "YARRO_PORTAL_URL=" + portal_.baseUrl(),
        "YARRO_GATEWAY=" + gateway_->address(),
        "YARRO_ONLINE=1",
    };
    // The web engine's sandbox cannot run as root; for the benchmark's own
    // runs only, the client and the bare view alike.
    if (::geteuid() == 0) {
      environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
      environment.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox");
    }
    return environment;
  }

 private:
  test::TempDir work_;
  test::XvfbDisplay display_;
  test::NginxServer portal_;
  std::unique_ptr<test::GatewayServerProcess> gateway_;
};

Stage* stage = nullptr;

// One program's start, and what it is waited for: the first paint of
// `window` and the load of a page whose address holds `page`.
struct Start {
  std::vector<std::string> argv = {};
  std::string input = {};
  std::string window = {};
  std::string page = {};
};

struct Outcome {
  std::string error = {};  // empty when the run worked
  double readyMs = 0; // start to painted with the page loaded
  double pssMb = 0;   // the whole tree's, idle; measured when asked
};

bool PageLoaded(const Mark& mark, const std::string& page) {
  return mark.event == "loaded" && mark.detail.rfind("1 ", 0) == 0 && mark.detail.find(page) != std::string::npos;
}

std::string LastLines(const std::filesystem::path& file, std::size_t count) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string tail;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) tail += lines[i] + "\n";
  return tail;
}

void PrintMarks(const std::string& program, const std::vector<Mark>& marks) {
  std::fprintf(stderr, "%s\n", program.c_str());
  for (const Mark& mark : marks) {
    std::fprintf(stderr, "  %7.1f ms %s %s\n", mark.ms, mark.event.c_str(), mark.detail.c_str());
  }
}

// Each process of the tree with its share: the program, and the web
// engine's helpers by their "--type=" argument.
void PrintShares(pid_t root) {
  for (pid_t pid : ProcessTree(root)) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string command, type;
    std::getline(cmdline, command, '\0');
    for (std::string argument; std::getline(cmdline, argument, '\0');) {
      if (argument.rfind("--type=", 0) == 0) type = argument;
    }
    std::fprintf(stderr, "  %7.1f MB %s %s\n", static_cast<double>(ProportionalSetKb(pid)) / 1024.0,
                 command.c_str(), type.c_str());
  }
}

Outcome Run(const Start& start, bool measureMemory) {
  test::TempDir run;
  const std::filesystem::path errorLog = run / "stderr.log";
  MarkedProgram program(start.argv, stage->Environment(run), start.input, errorLog.string());
  Outcome outcome;
  if (!program.started()) {
    outcome.error = "cannot start " + start.argv[0];
    return outcome;
  }
  double painted = -1, loaded = -1;
  const bool ready = program.WaitFor(
      [&](const std::vector<Mark>& marks) {
        for (const Mark& mark : marks) {
          if (painted < 0 && mark.event == "painted" && mark.detail == start.window) painted = mark.ms;
          if (loaded < 0 && PageLoaded(mark, start.page)) loaded = mark.ms;
        }
        return painted >= 0 && loaded >= 0;
      },
      kStartLimit);
  if (!ready) {
    outcome.error = start.argv[0] + ": no " + start.window + " paint with " + start.page + " loaded\n" +
                    LastLines(errorLog, 15);
    return outcome;
  }
  outcome.readyMs = std::max(painted, loaded);
  const bool verbose = std::getenv("YARRO_BENCH_MARKS") != nullptr;
  if (verbose) PrintMarks(start.argv[0], program.marks());
  if (measureMemory) {
    program.WaitFor([](const std::vector<Mark>&) { return false; }, kIdleSettle);
    outcome.pssMb = static_cast<double>(TreeProportionalSetKb(program.pid())) / 1024.0;
    if (verbose) PrintShares(program.pid());
  }
  return outcome;
}

Start BareStart(const char* page) { return {{BARE_WEB_VIEW, stage->PageUrl(page)}, "", "bare", page}; }

Start SignInStart() { return {{CLIENT_START_PROBE}, "", "sign-in", kNoticePath}; }

Start ReloginStart() {
  // The PasswordHash goes to the client on its standard input, never on
  // its command line: 32 hexadecimal digits of MD5(password).
  std::uint8_t digest[kMd5DigestSize] = {};
  Md5(kPassword, std::strlen(kPassword), digest);
  std::string hex;
  for (std::uint8_t byte : digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return {{CLIENT_START_PROBE, "-relogin", kAccount, "-"}, hex + "\n", "main-window", kPortalPath};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs the client and the bare view once per iteration, in turns (the
// order swaps every iteration, so neither always runs on the caches the
// other warmed). The iteration's time is the client's. The counters give
// the medians of both and their ratio: other work on the machine now and
// then makes a start take half as long again (234 to 440 ms for the same
// bare start in one run), which the median of a handful of starts shrugs
// off and their mean does not.
void SideBySide(benchmark::State& state, const Start& client, const Start& bare, bool measureMemory) {
  if (const std::string problem = stage->Problem(); !problem.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  std::vector<double> clientMs, bareMs, clientMb, bareMb;
  for (auto _ : state) {
    const bool clientFirst = clientMs.size() % 2 == 0;
    const Outcome first = Run(clientFirst ? client : bare, measureMemory);
    const Outcome second = first.error.empty() ? Run(clientFirst ? bare : client, measureMemory) : Outcome{};
    const Outcome& ofClient = clientFirst ? first : second;
    const Outcome& ofBare = clientFirst ? second : first;
    const std::string error = !first.error.empty() ? first.error : second.error;
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(ofClient.readyMs / 1000.0);
    clientMs.push_back(ofClient.readyMs);
    bareMs.push_back(ofBare.readyMs);
    clientMb.push_back(ofClient.pssMb);
    bareMb.push_back(ofBare.pssMb);
  }
  if (clientMs.empty()) return;
  if (measureMemory) {
    state.counters["pss_MB"] = Median(clientMb);
    state.counters["bare_pss_MB"] = Median(bareMb);
    state.counters["pss_ratio"] = Median(clientMb) / Median(bareMb);
  } else {
    state.counters["median_ms"] = Median(clientMs);
    state.counters["bare_median_ms"] = Median(bareMs);
    state.counters["ratio"] = Median(clientMs) / Median(bareMs);
  }
}

void BM_SignInDialogWithNotice(benchmark::State& state) {
  SideBySide(state, SignInStart(), BareStart(kNoticePath), false);
}

void BM_ReloginToPortal(benchmark::State& state) {
  SideBySide(state, ReloginStart(), BareStart(kPortalPath), false);
}

void BM_SignedInIdleMemory(benchmark::State& state) {
  SideBySide(state, ReloginStart(), BareStart(kPortalPath), true);
}

// Each iteration is two starts of the web engine on a 2-core machine
// (about a second with their ends; the memory runs add their idle time):
// a handful of them, not the hundreds a micro-benchmark takes.
BENCHMARK(BM_SignInDialogWithNotice)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloginToPortal)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignedInIdleMemory)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace yarro::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The web engine's helpers are orphaned when the program above them is
  // ended first; as a subreaper this process gets them and reaps them.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  {
    yarro::bench::Stage stage;
    yarro::bench::stage = &stage;
    // One untimed start of each program first, so that the first timed one
    // does not pay alone for the disk and font caches.
    for (const auto& start : {yarro::bench::BareStart(yarro::bench::kNoticePath), yarro::bench::SignInStart()}) {
      if (!stage.Problem().empty()) break;
      const std::string error = yarro::bench::Run(start, false).error;
      if (!error.empty()) std::fprintf(stderr, "warm-up: %s\n", error.c_str());
    }
    benchmark::RunSpecifiedBenchmarks();
    yarro::bench::stage = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
