#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zorvik {

// The fields of one data line. Fields are counted from 1; empty fields count, an empty line
// has none, and a line without a separator has one.
struct Fields {
  static constexpr std::size_t kMax = 8;  // no data line needs more; further fields are dropped

  std::array<std::string_view, kMax> parts{};
  std::size_t count = 0;  // at most kMax

  // Field number n (from 1), or the empty text if the line has fewer fields.
  [[nodiscard]] std::string_view operator[](std::size_t n) const {
    return n >= 1 && n <= count ? parts[n - 1] : std::string_view{};
  }
};

// Walks the fields of a line one at a time, so that a reader can stop at the first field that
// rules the line out.
class FieldCursor {
 public:
  FieldCursor(std::string_view line, char separator)
      : rest_(line), separator_(separator), more_(!line.empty()) {}

  [[nodiscard]] bool has_next() const { return more_; }

  // The next field; only call while has_next().
  std::string_view Next() {
    const std::size_t cut = rest_.find(separator_);
    const std::string_view field = rest_.substr(0, cut);
    if (cut == std::string_view::npos) {
      more_ = false;
      rest_ = {};
    } else {
      rest_.remove_prefix(cut + 1);
    }
    return field;
  }

 private:
  std::string_view rest_;
  char separator_;
  bool more_;
};

inline Fields SplitFields(std::string_view line, char separator) {
  Fields fields;
  FieldCursor cursor(line, separator);
  while (cursor.has_next() && fields.count < Fields::kMax) {
    fields.parts[fields.count++] = cursor.Next();
  }
  return fields;
}

}  // namespace zorvik
