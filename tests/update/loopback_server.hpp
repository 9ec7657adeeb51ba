#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "update/socket_calls.hpp"

namespace zorvik::testing {

// What the server does with a request for one path.
struct Reply {
  int status = 200;
  std::string body;
  std::size_t cut_after = std::string::npos;  // close the connection after this many body bytes
  bool stall = false;                         // never answer; wait for the client to give up
  // When set, the body goes out `trickle_bytes` at a time with this pause after each piece.
  std::chrono::milliseconds trickle_pause{0};
  std::size_t trickle_bytes = 1;
};

// A small HTTP/1.1 server on 127.0.0.1 and a free port, serving fixed replies from its own
// thread, one connection at a time. Paths it has no reply for get a 404.
class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Serve(const std::string& path, Reply reply);
  // "http://127.0.0.1:PORT/"
  [[nodiscard]] std::string base_url() const;
  // The paths requested so far, in order.
  [[nodiscard]] std::vector<std::string> requests() const;

 private:
  void Run();
  void Handle(SocketHandle client);
  bool SendAll(SocketHandle client, std::string_view bytes) const;  // false when it went away
  bool WaitReadable(SocketHandle socket) const;       // false when the server is stopping
  bool Pause(std::chrono::milliseconds pause) const;  // false when the server is stopping

  SocketLibrary sockets_;
  SocketHandle listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<bool> stopping_{false};  // the thread looks at it between short waits
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The address of a port on 127.0.0.1 that a server has just let go, so that connecting to it is
// refused: a server that cannot be reached.
std::string ClosedLoopbackUrl();

}  // namespace zorvik::testing
