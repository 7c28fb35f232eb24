// SPDX-License-Identifier: MIT
// The gateway server under the load of many cafes (README, "Gateway server
// under load"): starts yarro-gatewayd on 127.0.0.1 with a scratch database
// of N accounts, signs N simulated cafes in from a few UDP sockets, keeps
// them alive on the keep-alive period (spread evenly), queues system
// messages at a given rate and acknowledges them as they arrive, and
// reports the keep-alive round trips and the server's CPU over the measured
// window. Everything stops by itself after the window; nothing is left
// behind.
#include <cstdio>
#include <string>

#include "bench/gateway_load_database.h"
#include "bench/gateway_load_fleet.h"
#include "bench/gateway_load_options.h"
#include "bench/gateway_load_push_queue.h"
#include "bench/gateway_load_stats.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using yarro::bench::Clock;

// Sign-ins must finish within this long, or the run stops.
constexpr auto kSignInLimit = std::chrono::minutes(10);
// After the window, time for the last answers and acknowledgements.
constexpr auto kDrain = std::chrono::seconds(3);

// The goals on a 2-core machine: p99 keep-alive round trip under 20 ms and
// the server under a quarter of one core.
constexpr double kGoalP99Ms = 20;
constexpr double kGoalCores = 0.25;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const auto options = yarro::bench::ParseLoadOptions(argc, argv, YARRO_GATEWAYD);
  if (!options) return 2;

  yarro::test::TempDir scratch;
  const std::string file = (scratch / "gateway.db").string();
  const Clock::time_point setupStart = Clock::now();
  auto database = yarro::bench::LoadDatabase::Create(options->server, file, options->sessions,
                                                     options->periodSeconds);
  if (!database) return 1;
  if (options->prefillAcked > 0 && !database->PrefillAcked(options->prefillAcked, options->sessions)) return 1;
  std::printf("database: %d accounts, %d acknowledged messages, made in %.1f s\n", options->sessions,
              options->prefillAcked, Seconds(Clock::now() - setupStart));

  const std::string log = options->serverLog.empty() ? (scratch / "server.log").string() : options->serverLog;
  yarro::test::GatewayServerProcess server(options->server, file, {}, log);
  if (server.port() == 0) {
    std::fprintf(stderr, "gateway_load: the server did not start (log: %s)\n", log.c_str());
    return 1;
  }
  auto queueDatabase = yarro::bench::LoadDatabase::Open(file);
  if (!queueDatabase) return 1;
  yarro::bench::PushQueue pushes(std::move(*queueDatabase));
  yarro::bench::CafeFleet fleet(*options, server.port(), pushes);
  if (!fleet.Open()) {
    std::fprintf(stderr, "gateway_load: cannot open the sockets\n");
    return 1;
  }

  const Clock::time_point signInStart = Clock::now();
  fleet.RunUntil(signInStart + kSignInLimit,
                 [&] {
                   return fleet.SignedIn() + fleet.Odd().signInRefusals == options->sessions || !server.Running();
                 });
  const double signInSeconds = Seconds(Clock::now() - signInStart);
  std::printf("signed in: %d of %d sessions in %.1f s (%.0f per second) over %d sockets\n", fleet.SignedIn(),
              options->sessions, signInSeconds, fleet.SignedIn() / signInSeconds, options->sockets);
  if (fleet.SignedIn() != options->sessions) return 1;
  fleet.RunUntil(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(options->settleSeconds)));

  const auto cpuBefore = yarro::bench::ProcessCpuSeconds(server.pid());
  const double ownBefore = yarro::bench::OwnCpuSeconds();
  const Clock::time_point windowStart = Clock::now();
  fleet.BeginWindow(true);
  fleet.RunUntil(windowStart + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(options->durationSeconds)));
  fleet.EndWindow();
  const double window = Seconds(Clock::now() - windowStart);
  const auto cpuAfter = yarro::bench::ProcessCpuSeconds(server.pid());
  const double ownCores = (yarro::bench::OwnCpuSeconds() - ownBefore) / window;
  const double residentMiB = yarro::bench::ProcessResidentMiB(server.pid());
  // The last answers, and the messages still on their way.
  const Clock::time_point drainEnd = Clock::now() + kDrain;
  fleet.RunUntil(drainEnd + kDrain, [&] { return Clock::now() >= drainEnd && fleet.PushesOnTheWay() == 0; });
  fleet.CountUnanswered();
  const bool serverRan = server.Running();
  const int serverExit = server.Stop();

  yarro::bench::WindowCounts& counts = fleet.Window();
  const auto roundTrip = yarro::bench::Summarise(counts.keepAliveMicros);
  const auto delivery = yarro::bench::Summarise(counts.pushMicros);
  const double serverCores = cpuBefore && cpuAfter ? (*cpuAfter - *cpuBefore) / window : -1;
  std::printf("window: %.1f s, %d sessions, keep-alive period %d s, %.1f messages/s queued\n", window,
              options->sessions, options->periodSeconds, options->pushRate);
  std::printf("keep-alives: %ld sent, %ld answered, %ld lost\n", counts.keepAlivesSent, counts.keepAlivesAnswered,
              counts.keepAlivesLost);
  std::printf("keep-alive round trip: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", roundTrip.p50Ms, roundTrip.p99Ms,
              roundTrip.maxMs);
  std::printf("seconds of the window with a round trip over %.0f ms:", kGoalP99Ms);
  int slowSeconds = 0;
  for (std::size_t second = 0; second < counts.worstMicrosBySecond.size(); ++second) {
    if (static_cast<double>(counts.worstMicrosBySecond[second]) <= kGoalP99Ms * 1000) continue;
    if (++slowSeconds <= 20) {
      std::printf(" +%zu s (%.0f ms)", second, static_cast<double>(counts.worstMicrosBySecond[second]) / 1000);
    }
  }
  std::printf(slowSeconds > 20 ? " ... %d in all\n" : " %d in all\n", slowSeconds);
  std::printf("messages: %ld queued, %ld received and acknowledged (%ld still on the way, %ld not queued)\n",
              counts.pushesQueued, counts.pushesAcked, fleet.PushesOnTheWay(), pushes.Failed());
  if (delivery.count > 0) {
    std::printf("message delivery (queued to received): p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                delivery.p50Ms, delivery.p99Ms, delivery.maxMs);
  }
  std::printf("server CPU: %.3f cores (%.1f %% of one core); resident set %.1f MiB; load generator %.3f cores\n",
              serverCores, serverCores * 100, residentMiB, ownCores);
  const yarro::bench::OddCounts& odd = fleet.Odd();
  std::printf("odd: %ld sign-in refusals, %ld sign-ins resent, %ld undeciphered, %ld unmatched pushes, "
              "%ld repeated pushes, %ld forced sign-outs, %ld unknown datagrams\n",
              odd.signInRefusals, odd.signInResends, odd.undecipheredReplies, odd.unmatchedPushes,
              odd.repeatedPushes, odd.forcedSignOuts, odd.unknownDatagrams);
  std::printf("outbox:");
  for (const auto& [state, count] : database->CountByState()) std::printf(" %s %lld", state.c_str(), static_cast<long long>(count));
  std::printf("\n");
  const bool met = roundTrip.count > 0 && roundTrip.p99Ms < kGoalP99Ms && serverCores >= 0 &&
                   serverCores < kGoalCores && counts.keepAlivesLost == 0;
  std::printf("goal (p99 < %.0f ms, server < %.2f cores, nothing lost): %s\n", kGoalP99Ms, kGoalCores,
              met ? "met" : "NOT met");
  if (!serverRan || serverExit != 0) {
    std::fprintf(stderr, "gateway_load: the server died during the run (exit %d)\n", serverExit);
    return 1;
  }
  return 0;
}
