// SPDX-License-Identifier: MIT
#include "bench/gateway_load_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace yarro::bench {
namespace {

// The defaults in parentheses are the LoadOptions defaults.
constexpr const char* kUsage =
    "usage: gateway_load [options]\n"
    "  --sessions N        simulated cafes signed in, each with its own account (1000)\n"
    "  --sockets K         UDP sockets they share (4)\n"
    "  --duration S        seconds measured once all are signed in (60)\n"
    "  --settle S          seconds between the last sign-in and the measuring (2)\n"
    "  --period S          keep-alive period, spread evenly over the sessions (30)\n"
    "  --push-rate R       system messages queued in the outbox per second while measuring (5)\n"
    "  --prefill-acked M   acknowledged messages put in the outbox before the server starts (0)\n"
    "  --sign-in-window W  sign-ins in flight at once (64)\n"
    "  --server PATH       the yarro-gatewayd program (the one built beside this benchmark)\n"
    "  --server-log FILE   the server's log (a file in the scratch directory)\n";

// The whole text must parse, so "12x" fails while "1e3" gives 1000. NaN fails the range test
// because every comparison with it is false.
bool ReadNumber(const char* text, double low, double high, double& out) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= low && value <= high)) return false;
  out = value;
  return true;
}

bool ReadInt(const char* text, int low, int high, int& out) {
  double value = 0;
  // Reading through a double accepts "1e3" as 1000 but rejects "2.5". The range is checked before
  // the cast.
  if (!ReadNumber(text, low, high, value) || value != static_cast<int>(value)) return false;
  out = static_cast<int>(value);
  return true;
}

// Returns nullopt so that a caller can simply return Usage().
std::nullopt_t Usage() {
  std::fputs(kUsage, stderr);
  return std::nullopt;
}

}  // namespace

// Every option takes a value. A name given as the last argument, --help included, prints the
// usage, and so does an unknown name. A repeated option overwrites the earlier one, and --server
// and --server-log take any text as given.
std::optional<LoadOptions> ParseLoadOptions(int argc, char** argv, const std::string& defaultServer) {
  LoadOptions options;
  options.server = defaultServer;
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    bool ok = true;
    if (std::strcmp(name, "--sessions") == 0) ok = ReadInt(value, 1, 1000000, options.sessions);
    else if (std::strcmp(name, "--sockets") == 0) ok = ReadInt(value, 1, 256, options.sockets);
    else if (std::strcmp(name, "--duration") == 0) ok = ReadNumber(value, 1, 86400, options.durationSeconds);
    else if (std::strcmp(name, "--settle") == 0) ok = ReadNumber(value, 0, 3600, options.settleSeconds);
    else if (std::strcmp(name, "--period") == 0) ok = ReadInt(value, 1, 120, options.periodSeconds);
    else if (std::strcmp(name, "--push-rate") == 0) ok = ReadNumber(value, 0, 100000, options.pushRate);
    else if (std::strcmp(name, "--prefill-acked") == 0) ok = ReadInt(value, 0, 100000000, options.prefillAcked);
    else if (std::strcmp(name, "--sign-in-window") == 0) ok = ReadInt(value, 1, 100000, options.signInWindow);
    else if (std::strcmp(name, "--server") == 0) options.server = value;
    else if (std::strcmp(name, "--server-log") == 0) options.serverLog = value;
    else ok = false;
    if (!ok) return Usage();
  }
  return options;
}

}  // namespace yarro::bench
