#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared_array.hpp"

namespace zorvik {

// Texts numbered from 0, kept end to end in one array of bytes: text i ends at ends[i] and
// starts where text i - 1 ends. Flat, so that it can be kept in a file and read in place.
struct TextTable {
  SharedArray<std::uint32_t> ends;
  SharedArray<char> bytes;

  [[nodiscard]] std::size_t size() const { return ends.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return {bytes.data() + begin, ends[i] - begin};
  }
};

inline TextTable MakeTextTable(const std::vector<std::string>& texts) {
  std::vector<std::uint32_t> ends;
  std::vector<char> bytes;
  ends.reserve(texts.size());
  for (const std::string& text : texts) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    ends.push_back(static_cast<std::uint32_t>(bytes.size()));
  }
  return {SharedArray<std::uint32_t>(std::move(ends)), SharedArray<char>(std::move(bytes))};
}

}  // namespace zorvik
