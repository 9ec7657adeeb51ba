#pragma once

#include <unistd.h>

#include <utility>

namespace zorvik {

// An open file descriptor, closed when it goes; -1 holds none. Release hands it on unclosed,
// for a caller that must see what close says.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace zorvik
