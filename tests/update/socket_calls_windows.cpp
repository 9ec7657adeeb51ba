/*
 * Implements the same socket calls over Winsock, which has to be started before any of them and
 * stopped after the last. Handles are converted on the way in and out, and INVALID_SOCKET becomes
 * kNoSocket.
 */
#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include <algorithm>

#include "update/socket_calls.hpp"

namespace zorvik::testing {
namespace {

SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// Winsock takes lengths as int, so a larger size is capped at 2^30 bytes to stay positive. A
// capped send reports fewer bytes than asked for, and the caller has to send the rest.
int Size(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, 1 << 30)); }

}  // namespace

// Winsock counts its startups, and each successful one is matched by a WSACleanup, so several of
// these objects can live at once.
SocketLibrary::SocketLibrary() {
  WSADATA data{};
  WSAStartup(MAKEWORD(2, 2), &data);
}

SocketLibrary::~SocketLibrary() { WSACleanup(); }

SocketHandle ListenOnLoopback(int& port) {
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 has the system choose; the port is known only after bind, through getsockname.
  address.sin_port = 0;
  int length = sizeof address;
  if (listener == INVALID_SOCKET ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener != INVALID_SOCKET) {
      ::closesocket(listener);
    }
    return kNoSocket;
  }
  port = ntohs(address.sin_port);
  return static_cast<SocketHandle>(listener);
}

SocketHandle AcceptClient(SocketHandle listener) {
  const SOCKET client = ::accept(Native(listener), nullptr, nullptr);
  return client == INVALID_SOCKET ? kNoSocket : static_cast<SocketHandle>(client);
}

bool WaitReadable(SocketHandle socket, std::chrono::milliseconds wait) {
  WSAPOLLFD watched{Native(socket), POLLRDNORM, 0};
  // Above 0 only when the socket has an event; a time-out gives 0 and an error a negative value.
  return ::WSAPoll(&watched, 1, static_cast<int>(wait.count())) > 0;
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, char* into, std::size_t size) {
  return ::recv(Native(socket), into, Size(size), 0);
}

std::ptrdiff_t SendSome(SocketHandle socket, const char* bytes, std::size_t size) {
  return ::send(Native(socket), bytes, Size(size), 0);
}

void CloseSocket(SocketHandle socket) { ::closesocket(Native(socket)); }

}  // namespace zorvik::testing
