// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace yarro::test {

// A free TCP port on 127.0.0.1, found by binding port 0. Another program may
// take it before it is used; NginxServer retries for that case.
inline std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

inline bool AcceptsConnections(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// A real nginx serving `root` on 127.0.0.1 at a port chosen at run time,
// with its configuration, logs and scratch files in a directory of its own.
// It runs in the foreground as a single process owned by the test and is
// stopped when the object goes. Its error pages are nginx's own ("404 Not
// Found"). The access log records each request's user agent, Accept and
// Cache-Control headers.
class NginxServer {
 public:
  // `extra` goes into the server block (additional locations).
  explicit NginxServer(const std::filesystem::path& root, const std::string& extra = {}) {
    for (int attempt = 0; attempt < 5 && !process_; ++attempt) {
      port_ = FreeLoopbackPort();
      WriteConfig(root, extra);
      auto process = std::make_unique<ChildProcess>(std::vector<std::string>{
          "/usr/sbin/nginx", "-p", scratch_.path().string(), "-c", Config().string(), "-e",
          (scratch_ / "error.log").string()});
      if (!process->started()) continue;
      const bool up = PollUntil([&] { return process->HasEnded() || AcceptsConnections(port_); });
      if (up && !process->HasEnded()) process_ = std::move(process);
    }
  }

  bool started() const { return process_ != nullptr; }
  std::uint16_t port() const { return port_; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::filesystem::path accessLog() const { return scratch_ / "access.log"; }

 private:
  std::filesystem::path Config() const { return scratch_ / "nginx.conf"; }

  void WriteConfig(const std::filesystem::path& root, const std::string& extra) const {
    const std::string dir = scratch_.path().string();
    std::ofstream conf(Config());
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  log_format yarro '$request_method $uri ua=[$http_user_agent] "
            "accept=[$http_accept] cache=[$http_cache_control]';\n"
         << "  access_log " << dir << "/access.log yarro;\n"
         << "  client_body_temp_path " << dir << "/body;\n"
         << "  proxy_temp_path " << dir << "/proxy;\n"
         << "  fastcgi_temp_path " << dir << "/fastcgi;\n"
         << "  uwsgi_temp_path " << dir << "/uwsgi;\n"
         << "  scgi_temp_path " << dir << "/scgi;\n"
         << "  default_type application/octet-stream;\n"
         << "  server {\n    listen 127.0.0.1:" << port_ << ";\n    root " << root.string()
         << ";\n" << extra << "\n  }\n}\n";
  }

  TempDir scratch_;
  std::uint16_t port_ = 0;
  std::unique_ptr<ChildProcess> process_;
};

}  // namespace yarro::test
