#pragma once

#include <array>
#include <string_view>

namespace zorvik {

inline constexpr std::string_view kCountryFileName = "cc.vorn";

// A registry's statistics file and the word its lines carry in field 1.
struct RegistryFile {
  std::string_view word;
  std::string_view file_name;
};

// In load order, which decides the winner where blocks overlap.
inline constexpr std::array<RegistryFile, 5> kRegistryFiles{{
    {"afrinic", "delegated-afrinic-latest.vorn"},
    {"apnic", "delegated-apnic-latest.vorn"},
    {"arin", "delegated-arin-latest.vorn"},
    {"lacnic", "delegated-lacnic-latest.vorn"},
    {"ripencc", "delegated-ripencc-latest.vorn"},
}};

}  // namespace zorvik
