// Reading IPv6 text, as the loader does for every IPv6 line of the registries' files, beside
// the C library's inet_pton on the same texts.
#include "base/ipv6_text.hpp"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zorvik::bench {
namespace {

// Starts of blocks as the registries write them: a /19 to /48 prefix, mostly ending in "::",
// now and then with a nonzero last group, the same texts on every run.
const std::vector<std::string>& BlockStartTexts() {
  static const std::vector<std::string> texts = [] {
    std::mt19937_64 random(4291);
    std::vector<std::string> made;
    for (int i = 0; i < 100000; ++i) {
      const int length = 19 + static_cast<int>(random() % 30);
      const std::uint64_t high = (0x2000000000000000U | (random() >> 3)) & ~(~0ULL >> length);
      const std::uint64_t low = i % 10 == 0 ? random() & 0xFFFF : 0;
      made.push_back(FormatIpv6Address(Ipv6Address{high, low}));
    }
    return made;
  }();
  return texts;
}

void BenchParseIpv6Address(benchmark::State& state) {
  const auto& texts = BlockStartTexts();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      benchmark::DoNotOptimize(ParseIpv6Address(text));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BenchParseIpv6Address)->Name("ParseIpv6Address")->Unit(benchmark::kMicrosecond);

void BenchInetPton(benchmark::State& state) {
  const auto& texts = BlockStartTexts();
  unsigned char bytes[16];
  for (auto _ : state) {
    for (const std::string& text : texts) {
      benchmark::DoNotOptimize(inet_pton(AF_INET6, text.c_str(), bytes));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BenchInetPton)->Name("inet_pton_ipv6")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zorvik::bench
