#include "update/loopback_server.hpp"

#include <stdexcept>
#include <string_view>

namespace zorvik::testing {
namespace {

// How long the thread waits at most before it looks whether the server is stopping.
constexpr std::chrono::milliseconds kStopCheck{20};

std::string_view StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

// Throws when no port can be had. The thread has not started by then, so there is nothing to join.
LoopbackServer::LoopbackServer() {
  listener_ = ListenOnLoopback(port_);
  if (listener_ == kNoSocket) {
    throw std::runtime_error("cannot start the loopback server");
  }
  thread_ = std::thread([this] { Run(); });
}

// The order matters: the flag ends the thread's waits, the join makes sure it no longer uses the
// listener, and only then is the listener closed.
LoopbackServer::~LoopbackServer() {
  stopping_ = true;
  thread_.join();
  CloseSocket(listener_);
}

void LoopbackServer::Serve(const std::string& path, Reply reply) {
  const std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::string LoopbackServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::vector<std::string> LoopbackServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

// One send may take only part of the bytes, so this goes on with the rest until all are out or a
// send fails.
bool LoopbackServer::SendAll(SocketHandle client, std::string_view bytes) const {
  while (!bytes.empty()) {
    const std::ptrdiff_t sent = SendSome(client, bytes.data(), bytes.size());
    if (sent <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool LoopbackServer::WaitReadable(SocketHandle socket) const {
  while (!stopping_) {
    // Qualified because the member of the same name hides the free function.
    if (testing::WaitReadable(socket, kStopCheck)) {
      return true;
    }
  }
  return false;
}

bool LoopbackServer::Pause(std::chrono::milliseconds pause) const {
  const auto until = std::chrono::steady_clock::now() + pause;
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) {
      return true;
    }
    // Sleeps for the shorter of a slice and the time left: a pause of 50 ms is slept as about 20,
    // 20 and 10.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(kStopCheck, until - now));
  }
  return false;
}

void LoopbackServer::Run() {
  while (WaitReadable(listener_)) {
    const SocketHandle client = AcceptClient(listener_);
    if (client != kNoSocket) {
      Handle(client);
      CloseSocket(client);
    }
  }
}

void LoopbackServer::Handle(SocketHandle client) {
  std::string request;
  char buffer[4096];
  // A request head may arrive in several reads; the blank line marks its end.
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable(client)) {
      return;
    }
    const std::ptrdiff_t got = ReceiveSome(client, buffer, sizeof buffer);
    if (got <= 0) {
      return;
    }
    request.append(buffer, static_cast<std::size_t>(got));
  }
  // "GET /path HTTP/1.1"
  const std::size_t path_start = request.find(' ') + 1;
  const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
  Reply reply;
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(path);
    const auto found = replies_.find(path);
    // Copied under the lock, so a later Serve for this path cannot change a reply while it is
    // being sent.
    reply = found != replies_.end() ? found->second : Reply{404, "no such file\n"};
  }
  if (reply.stall) {
    // Until the client closes its end (recv gives 0) or the server stops.
    while (WaitReadable(client) && ReceiveSome(client, buffer, sizeof buffer) > 0) {
    }
    return;
  }
  SendAll(client, "HTTP/1.1 " + std::to_string(reply.status) + " " +
                      std::string(StatusText(reply.status)) +
                      "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
  // Content-Length above gives the whole body. With 10 bytes and cut_after 4 the client is
  // promised 10, gets 4 and sees the connection close.
  std::string_view body = std::string_view(reply.body).substr(0, reply.cut_after);
  if (reply.trickle_pause.count() == 0) {
    SendAll(client, body);
    return;
  }
  while (!body.empty()) {
    const std::string_view piece = body.substr(0, reply.trickle_bytes);
    body.remove_prefix(piece.size());
    if (!SendAll(client, piece) || !Pause(reply.trickle_pause)) {
      return;
    }
  }
}

// The string is built before `gone` is destroyed, which closes the listener.
std::string ClosedLoopbackUrl() {
  const LoopbackServer gone;
  return gone.base_url();
}

}  // namespace zorvik::testing
