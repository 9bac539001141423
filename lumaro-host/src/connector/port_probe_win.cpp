#include <winsock2.h>

#include "connector/port_probe_win.h"

#include "base/scope_exit.h"
#include "base/unique_socket_win.h"

namespace lumaro {

bool loopback_port_answers(uint16_t port, uint32_t limit_ms) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  const ScopeExit winsock_done([]() noexcept { WSACleanup(); });
  const UniqueSocket probe(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!probe) return false;
  const SOCKET s = probe.get();
  u_long non_blocking = 1;
  if (ioctlsocket(s, FIONBIO, &non_blocking) != 0) return false;

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return false;

  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s, &writable);
  FD_SET(s, &failed);
  timeval limit{static_cast<long>(limit_ms / 1000), static_cast<long>((limit_ms % 1000) * 1000)};
  if (select(0, nullptr, &writable, &failed, &limit) <= 0 || !FD_ISSET(s, &writable)) return false;
  int error = 0;
  int size = sizeof error;
  return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0 && error == 0;
}

}  // namespace lumaro
