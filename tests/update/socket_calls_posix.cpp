/*
 * Implements the loopback server's socket calls over BSD sockets, mostly as thin casts from
 * SocketHandle to a descriptor. Failures come back as kNoSocket, false or a negative count.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "update/socket_calls.hpp"

namespace zorvik::testing {

SocketLibrary::SocketLibrary() = default;
SocketLibrary::~SocketLibrary() = default;

SocketHandle ListenOnLoopback(int& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname then writes the chosen port into
  // `address`.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) {
      ::close(listener);
    }
    return kNoSocket;
  }
  port = ntohs(address.sin_port);
  return listener;
}

SocketHandle AcceptClient(SocketHandle listener) {
  return ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
}

bool WaitReadable(SocketHandle socket, std::chrono::milliseconds wait) {
  pollfd watched{static_cast<int>(socket), POLLIN, 0};
  // A time-out gives 0 and an error -1, so both count as not readable.
  return ::poll(&watched, 1, static_cast<int>(wait.count())) > 0;
}

std::ptrdiff_t ReceiveSome(SocketHandle socket, char* into, std::size_t size) {
  return ::recv(static_cast<int>(socket), into, size, 0);
}

std::ptrdiff_t SendSome(SocketHandle socket, const char* bytes, std::size_t size) {
  // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and end the test
  // program.
  return ::send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
}

void CloseSocket(SocketHandle socket) { ::close(static_cast<int>(socket)); }

}  // namespace zorvik::testing
