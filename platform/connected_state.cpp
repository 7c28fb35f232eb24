// SPDX-License-Identifier: MIT
#include "platform/connected_state.h"

#include <cstdlib>
#include <string_view>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace yarro {

bool IsConnected() {
  // Any value other than exactly 0 or 1 is ignored and the interfaces are checked.
  if (const char* forced = std::getenv("YARRO_ONLINE")) {
    const std::string_view value = forced;
    if (value == "0") return false;
    if (value == "1") return true;
  }
  ifaddrs* list = nullptr;
  // A failed interface listing counts as not connected.
  if (::getifaddrs(&list) != 0) return false;
  bool connected = false;
  // Stops at the first interface that qualifies; entries with no address are skipped.
  for (const ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    connected = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0 &&
                (family == AF_INET || family == AF_INET6);
  }
  ::freeifaddrs(list);
  return connected;
}

}  // namespace yarro
