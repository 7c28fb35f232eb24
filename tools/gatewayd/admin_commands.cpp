// SPDX-License-Identifier: MIT
#include "tools/gatewayd/admin_commands.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "platform/builtin_settings.h"
#include "platform/text_codec.h"
#include "protocol/commands.h"
#include "protocol/md5.h"
#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/gateway_server.h"

namespace yarro::gatewayd {
namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  yarro-gatewayd serve --db FILE --listen HOST:PORT [--drop PERCENT]\n"
    "  yarro-gatewayd account add --db FILE NAME (PASSWORD | --password-stdin)\n"
    "  yarro-gatewayd account freeze|unfreeze|refuse|unrefuse|remove --db FILE NAME\n"
    "  yarro-gatewayd account bind --db FILE NAME IPV4   (account unbind --db FILE NAME)\n"
    "  yarro-gatewayd push --db FILE --account NAME --title T --content C [--link L] [--kind K] [--repeat N]\n"
    "  yarro-gatewayd kick --db FILE --account NAME\n"
    "  yarro-gatewayd set --db FILE KEY VALUE\n"
    "      keys: keepalive-period, maintenance, min-version, update-available, update-argument,\n"
    "            update-mandatory, duplicate-sign-in (refuse|kick), password-refusal,\n"
    "            sign-in-result, session-timeout, reply-cache-bytes, outbox-retention\n"
    "  yarro-gatewayd status --db FILE\n";

// `--name value` options, the flags that take no value, and the remaining
// words, in order.
struct Arguments {
  // Options are keyed by name without the leading dashes; a repeated option keeps its last value.
  std::map<std::string, std::string> options;
  std::set<std::string> flags;
  std::vector<std::string> words;
};

// The options that stand alone.
constexpr const char* kFlags[] = {"--password-stdin"};

// Scanning starts at index first. A word in kFlags becomes a flag. Any other word longer than two
// characters that starts with "--" takes the next word as its value, whatever that word is.
// Everything else is a word. A trailing option with no value gives nullopt. For account add --db f
// bob --password-stdin, from index 2, this gives options {db: f}, words {bob} and flags
// {password-stdin}.
std::optional<Arguments> Split(const std::vector<std::string>& args, std::size_t first) {
  Arguments result;
  for (std::size_t i = first; i < args.size(); ++i) {
    if (std::find(std::begin(kFlags), std::end(kFlags), args[i]) != std::end(kFlags)) {
      result.flags.insert(args[i].substr(2));
    } else if (args[i].size() > 2 && args[i].rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return std::nullopt;
      result.options[args[i].substr(2)] = args[i + 1];
      ++i;
    } else {
      result.words.push_back(args[i]);
    }
  }
  return result;
}

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

int Failed(const std::string& why) {
  std::fprintf(stderr, "yarro-gatewayd: %s\n", why.c_str());
  return kExitFailed;
}

// Only decimal is accepted. Empty text, a character left after the number, or a value outside
// [low, high] gives nullopt, so "7x", and "101" as a percent, both fail.
std::optional<int> ParseInt(const std::string& text, int low, int high) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

// A byte count or a number of seconds: decimal digits only, at most 18.
bool IsCount(const std::string& text) {
  // Eighteen digits keep the value below 10^18, which fits in a signed 64-bit integer.
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only OnStopSignal sets this flag; it is passed to the server's Run.
std::atomic<bool> g_stop{false};
extern "C" void OnStopSignal(int) { g_stop.store(true); }

int Serve(GatewayDatabase& database, const Arguments& args) {
  const auto listen = args.options.find("listen");
  if (listen == args.options.end() || !args.words.empty()) return Usage();
  const auto address = ParseGatewayAddress(listen->second);
  // ParseGatewayAddress refuses port 0; here 0 asks for any free port.
  ServerOptions options;
  if (address) {
    options.host = address->host;
    options.port = address->port;
  } else if (listen->second.size() > 2 && listen->second.substr(listen->second.size() - 2) == ":0") {
    options.host = listen->second.substr(0, listen->second.size() - 2);
    options.port = 0;
  } else {
    return Usage();
  }
  if (const auto drop = args.options.find("drop"); drop != args.options.end()) {
    const auto percent = ParseInt(drop->second, 0, 100);
    if (!percent) return Usage();
    options.dropPercent = *percent;
  }

  GatewayServer server(database, options);
  if (!server.Bind()) return Failed("cannot listen on " + listen->second);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGINT, OnStopSignal);
  std::printf("listening %s:%u\n", options.host.c_str(), static_cast<unsigned>(server.BoundPort()));
  // The listening line is flushed so that a caller reading stdout through a pipe sees it while Run
  // blocks.
  std::fflush(stdout);
  server.Run(g_stop);
  return kExitOk;
}

int AccountCommand(GatewayDatabase& database, const std::string& verb, const Arguments& args) {
  if (verb == "add") {
    // With --password-stdin the password is the first line of the standard
    // input, so that it need not appear on a command line.
    const bool fromStdin = args.flags.count("password-stdin") != 0;
    // With --password-stdin only the name is given; without it, the name and the password.
    if (args.words.size() != (fromStdin ? 1u : 2u)) return Usage();
    std::string given;
    if (fromStdin) {
      if (!std::getline(std::cin, given)) return Failed("no password on the standard input");
      // A line that ends in CR LF loses its CR, so a password piped from such a file matches the
      // same password typed.
      if (!given.empty() && given.back() == '\r') given.pop_back();
    } else {
      given = args.words[1];
    }
    // The password's bytes are its GBK bytes, as the client hashes them.
    const std::string password = Utf8ToGbk(given);
    // Only the MD5 of the MD5 of the GBK bytes is stored, never the password itself.
    Hash hash{}, hash2{};
    Md5(password.data(), password.size(), hash.data());
    Md5(hash.data(), hash.size(), hash2.data());
    return database.AddAccount(args.words[0], hash2) ? kExitOk : Failed("cannot add account " + args.words[0]);
  }
  if (verb == "bind") {
    if (args.words.size() != 2) return Usage();
    return database.SetRegisteredAddress(args.words[0], args.words[1]) ? kExitOk : Failed("no such account");
  }
  // Every other verb takes the name alone; an unknown verb reaches the final else and prints the
  // usage.
  if (args.words.size() != 1) return Usage();
  const std::string& name = args.words[0];
  bool ok = false;
  if (verb == "freeze") ok = database.SetAccountFlag(name, "frozen", true);
  else if (verb == "unfreeze") ok = database.SetAccountFlag(name, "frozen", false);
  else if (verb == "refuse") ok = database.SetAccountFlag(name, "refused", true);
  else if (verb == "unrefuse") ok = database.SetAccountFlag(name, "refused", false);
  else if (verb == "unbind") ok = database.SetRegisteredAddress(name, "");
  else if (verb == "remove") ok = database.RemoveAccount(name);
  else return Usage();
  return ok ? kExitOk : Failed("no such account " + name);
}

// Queues one outbox row, either CMD_SYSTEM_MESSAGE for push or CMD_FORCED_SIGN_OUT for kick, and
// prints its id.
int PushCommand(GatewayDatabase& database, const Arguments& args, int command) {
  const auto option = [&](const char* name) -> std::optional<std::string> {
    const auto it = args.options.find(name);
    if (it == args.options.end()) return std::nullopt;
    return it->second;
  };
  OutboxEntry entry;
  entry.command = command;
  const auto account = option("account");
  if (!account || !args.words.empty()) return Usage();
  entry.account = *account;
  // A kick takes only the account; its message fields keep OutboxEntry's own values.
  if (command == CMD_SYSTEM_MESSAGE) {
    const auto title = option("title");
    const auto content = option("content");
    if (!title || !content) return Usage();
    entry.title = *title;
    entry.content = *content;
    entry.link = option("link").value_or("");
    const auto kind = ParseInt(option("kind").value_or("1"), 0, 65535);
    // kind must fit in 16 bits and repeat must be 1 to 10; both default to 1 when omitted.
    const auto repeat = ParseInt(option("repeat").value_or("1"), 1, 10);
    if (!kind || !repeat) return Usage();
    entry.kind = *kind;
    entry.repeat = *repeat;
  }
  const std::int64_t id = database.AddPush(entry);
  // The ids AUTOINCREMENT assigns start at 1, so 0 means the insert failed.
  if (id == 0) return Failed("cannot queue the push");
  std::printf("queued %lld\n", static_cast<long long>(id));
  return kExitOk;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const std::string& command = args[0];
  const bool isAccount = command == "account";
  if (isAccount && args.size() < 2) return Usage();
  // For account the verb is args[1] and options start after it; other commands read options from
  // args[1] on.
  const auto parsed = Split(args, isAccount ? 2 : 1);
  if (!parsed) return Usage();
  // --password-stdin is the only flag, and only account add accepts it.
  if (!parsed->flags.empty() && !(isAccount && args[1] == "add")) return Usage();
  const auto db = parsed->options.find("db");
  if (db == parsed->options.end()) return Usage();
  // Every command needs --db, and the file is opened, and created when missing, before the
  // command's own words are checked.
  auto database = GatewayDatabase::Open(db->second);
  if (!database) return Failed("cannot open " + db->second);

  if (command == "serve") return Serve(*database, *parsed);
  if (isAccount) return AccountCommand(*database, args[1], *parsed);
  if (command == "push") return PushCommand(*database, *parsed, CMD_SYSTEM_MESSAGE);
  if (command == "kick") return PushCommand(*database, *parsed, CMD_FORCED_SIGN_OUT);
  if (command == "set") {
    if (parsed->words.size() != 2 || !IsKnownSetting(parsed->words[0])) return Usage();
    const std::string& key = parsed->words[0];
    const std::string& value = parsed->words[1];
    // Only these three keys have their values checked here; the others are stored as given.
    if (key == "duplicate-sign-in" && value != "refuse" && value != "kick") return Usage();
    if ((key == "reply-cache-bytes" || key == "outbox-retention") && !IsCount(value)) return Usage();
    return database->SetSetting(key, value) ? kExitOk : Failed("cannot store " + key);
  }
  // Prints one line per account, session and outbox row, as StatusLines builds them.
  if (command == "status") {
    for (const auto& line : database->StatusLines()) std::printf("%s\n", line.c_str());
    return kExitOk;
  }
  return Usage();
}

}  // namespace yarro::gatewayd
