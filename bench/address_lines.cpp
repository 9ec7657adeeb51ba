// Writes COUNT uniformly random IPv4 addresses in dotted form, one per line, the same ones on
// every run, for timing the command on bulk input:
//
//   zorvik_address_lines COUNT > FILE

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/dotted_address.hpp"
#include "random_addresses.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zorvik_address_lines COUNT\n");
    return 2;
  }
  const std::size_t count = std::strtoull(argv[1], nullptr, 10);
  std::string block;
  for (const std::uint32_t address : zorvik::bench::RandomAddresses(count)) {
    block += zorvik::FormatDottedAddress(address);
    block += '\n';
    if (block.size() > (std::size_t{1} << 20)) {
      std::fwrite(block.data(), 1, block.size(), stdout);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
