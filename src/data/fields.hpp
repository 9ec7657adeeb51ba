#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zorvik {

// The fields of one data line. Fields are counted from 1; empty fields count, an empty line
// has none, and a line without a separator has one.
struct Fields {
  static constexpr std::size_t kMax = 8;  // no data line needs more; the rest stays unsplit

  std::array<std::string_view, kMax> parts{};
  std::size_t count = 0;  // at most kMax

  // Field number n (from 1), or the empty text if the line has fewer fields.
  [[nodiscard]] std::string_view operator[](std::size_t n) const {
    return n >= 1 && n <= count ? parts[n - 1] : std::string_view{};
  }
};

inline Fields SplitFields(std::string_view line, char separator) {
  Fields fields;
  if (line.empty()) {
    return fields;
  }
  while (fields.count + 1 < Fields::kMax) {
    const std::size_t cut = line.find(separator);
    if (cut == std::string_view::npos) {
      break;
    }
    fields.parts[fields.count++] = line.substr(0, cut);
    line.remove_prefix(cut + 1);
  }
  fields.parts[fields.count++] = line;
  return fields;
}

}  // namespace zorvik
