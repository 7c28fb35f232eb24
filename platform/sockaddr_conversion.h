// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include "platform/udp_socket.h"

namespace yarro {

// Between our SocketAddress (host byte order) and the system's sockaddr_in,
// for code that keys its own tables by the system's form.
sockaddr_in ToSockaddr(const SocketAddress& address);
SocketAddress FromSockaddr(const sockaddr_in& address);

}  // namespace yarro
