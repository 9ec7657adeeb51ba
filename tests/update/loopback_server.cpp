#include "update/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace zorvik::testing {
namespace {

// False when the client went away.
bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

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

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe(stop_) != 0) {
    throw std::runtime_error("cannot start the loopback server");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  const char stop = 's';
  [[maybe_unused]] const ssize_t ignored = ::write(stop_[1], &stop, 1);
  thread_.join();
  ::close(listener_);
  ::close(stop_[0]);
  ::close(stop_[1]);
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

bool LoopbackServer::WaitReadable(int fd) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0) {
  }
  return (fds[1].revents & POLLIN) == 0;
}

bool LoopbackServer::Pause(std::chrono::milliseconds pause) const {
  pollfd fds[1] = {{stop_[0], POLLIN, 0}};
  return ::poll(fds, 1, static_cast<int>(pause.count())) == 0;
}

void LoopbackServer::Run() {
  while (WaitReadable(listener_)) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      Handle(client);
      ::close(client);
    }
  }
}

void LoopbackServer::Handle(int client) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    if (!WaitReadable(client)) {
      return;
    }
    const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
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
    reply = found != replies_.end() ? found->second : Reply{404, "no such file\n"};
  }
  if (reply.stall) {
    // Until the client closes its end (recv gives 0) or the server stops.
    while (WaitReadable(client) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    return;
  }
  SendAll(client, "HTTP/1.1 " + std::to_string(reply.status) + " " +
                      std::string(StatusText(reply.status)) +
                      "\r\nContent-Type: text/plain\r\nContent-Length: " +
                      std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n");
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

std::string ClosedLoopbackUrl() {
  const LoopbackServer gone;
  return gone.base_url();
}

}  // namespace zorvik::testing
