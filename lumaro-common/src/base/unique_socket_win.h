// Winsock sockets, closed with closesocket (link ws2_32). The caller keeps
// Winsock started (WSAStartup) for as long as the socket lives.
#pragma once

#include <winsock2.h>

#include "base/unique_any_win.h"

namespace lumaro {

namespace owner_traits {
struct Socket {
  using type = SOCKET;
  static type invalid() noexcept { return INVALID_SOCKET; }
  static void close(type value) noexcept { closesocket(value); }
};
}  // namespace owner_traits

using UniqueSocket = UniqueAny<owner_traits::Socket>;

}  // namespace lumaro
