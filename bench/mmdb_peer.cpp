/*
 * Wraps an open libmaxminddb database in an owning pointer whose deleter both closes and frees it,
 * and answers whether an IPv4 address has an entry.
 */
#include "mmdb_peer.hpp"

#include <arpa/inet.h>
#include <maxminddb.h>
#include <netinet/in.h>

namespace zorvik::bench {

void MmdbPeer::Close::operator()(MMDB_s* database) const {
  MMDB_close(database);
  delete database;
}

Expected<MmdbPeer, std::string> MmdbPeer::Open(const std::filesystem::path& path) {
  auto* database = new MMDB_s{};
  const int status = MMDB_open(path.c_str(), MMDB_MODE_MMAP, database);
  if (status != MMDB_SUCCESS) {
    // MMDB_close is for databases that opened, so here just the struct is freed.
    delete database;
    return Unexpected(std::string(MMDB_strerror(status)));
  }
  return MmdbPeer(std::unique_ptr<MMDB_s, Close>(database));
}

bool MmdbPeer::Holds(std::uint32_t address) const {
  sockaddr_in socket_address{};
  socket_address.sin_family = AF_INET;
  socket_address.sin_addr.s_addr = htonl(address);
  int error = 0;
  const MMDB_lookup_result_s result = MMDB_lookup_sockaddr(
      database_.get(), reinterpret_cast<const sockaddr*>(&socket_address), &error);
  // A failed lookup counts as not held.
  return error == MMDB_SUCCESS && result.found_entry;
}

}  // namespace zorvik::bench
