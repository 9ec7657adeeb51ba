#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zorvik::testing {

// The few socket calls the loopback server makes, over BSD sockets or Winsock.

using SocketHandle = std::intptr_t;  // a descriptor, or a Winsock SOCKET
inline constexpr SocketHandle kNoSocket = -1;

// While it lives the socket calls can be made (Winsock must be started first).
class SocketLibrary {
 public:
  SocketLibrary();
  ~SocketLibrary();
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;
};

// A listening socket on 127.0.0.1 and a port the system picks, which `port` receives.
SocketHandle ListenOnLoopback(int& port);
SocketHandle AcceptClient(SocketHandle listener);
// True when `socket` has something to read (or was closed by the peer) within `wait`.
bool WaitReadable(SocketHandle socket, std::chrono::milliseconds wait);
// Bytes received or sent, 0 at the end, negative on failure.
std::ptrdiff_t ReceiveSome(SocketHandle socket, char* into, std::size_t size);
std::ptrdiff_t SendSome(SocketHandle socket, const char* bytes, std::size_t size);
void CloseSocket(SocketHandle socket);

}  // namespace zorvik::testing
