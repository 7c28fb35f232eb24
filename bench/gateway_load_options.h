// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace yarro::bench {

// The load benchmark's command line (gateway_load --help).
struct LoadOptions {
  int sessions = 1000;           // simulated cafes, one account and session each
  int sockets = 4;               // UDP sockets they share
  double durationSeconds = 60;   // the measured window
  double settleSeconds = 2;      // after the last sign-in, before measuring
  int periodSeconds = 30;        // keep-alive period (the server's keepalive-period)
  double pushRate = 5;           // system messages queued per second while measuring
  int prefillAcked = 0;          // acknowledged messages in the outbox before the start
  int signInWindow = 64;         // sign-ins in flight at once
  std::string server;            // the yarro-gatewayd program
  std::string serverLog;         // where its log goes; empty: a file in the scratch directory
};

// nullopt after printing the usage (for --help or a bad option).
std::optional<LoadOptions> ParseLoadOptions(int argc, char** argv, const std::string& defaultServer);

}  // namespace yarro::bench
