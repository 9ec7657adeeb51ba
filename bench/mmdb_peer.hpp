#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/expected.hpp"

struct MMDB_s;

namespace zorvik::bench {

// An open MaxMind database, the peer the search is measured against.
class MmdbPeer {
 public:
  static Expected<MmdbPeer, std::string> Open(const std::filesystem::path& path);

  // Whether the database holds `address`, found through MMDB_lookup_sockaddr.
  [[nodiscard]] bool Holds(std::uint32_t address) const;

 private:
  struct Close {
    void operator()(MMDB_s* database) const;
  };
  explicit MmdbPeer(std::unique_ptr<MMDB_s, Close> database) : database_(std::move(database)) {}

  std::unique_ptr<MMDB_s, Close> database_;
};

}  // namespace zorvik::bench
