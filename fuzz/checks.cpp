/*
 * Plain reference checks that the fuzz targets hold results against: a line splitter, a UTF-8
 * validator and a JSON well-formedness reader. The reader moves one position forward through the
 * text, and Value, Array and Object call each other for nested values. A false from any of them
 * passes straight up to WholeObject, so neither position nor depth is restored on failure and a
 * reader serves for one text.
 */
#include "checks.hpp"

namespace zorvik::fuzz {
namespace {

// A small recursive-descent reader that only tells whether the text is well-formed.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool WholeObject() {
    SkipBlanks();
    if (!Object()) {
      return false;
    }
    // Blanks may follow the object, but anything else, such as a second object, leaves the
    // position short of the end.
    SkipBlanks();
    return pos_ == text_.size();
  }

 private:
  // Deeper nesting is refused, which bounds the recursion and so the stack a hostile-looking input
  // can use.
  static constexpr int kDeepest = 64;

  [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }
  [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    // Peek gives '\0' at the end as well as for a real NUL byte, so the end is tested separately.
    if (Peek() != c || AtEnd()) {
      return false;
    }
    ++pos_;
    return true;
  }
  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++pos_;
    }
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) {
      return false;
    }
    pos_ += word.size();
    return true;
  }
  static bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  bool String() {
    if (!Take('"')) {
      return false;
    }
    const std::size_t begin = pos_;
    while (!AtEnd()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        // The raw bytes between the quotes are checked in one go, once the closing quote is found;
        // escapes are ASCII and do not disturb this.
        const bool valid = IsValidUtf8(text_.substr(begin, pos_ - begin));
        ++pos_;
        return valid;
      }
      if (c < 0x20) {
        return false;
      }
      ++pos_;
      // The escaped character is consumed here, so the quote in \" does not end the string on the
      // next turn.
      if (c == '\\') {
        const char escaped = Peek();
        if (AtEnd()) {
          return false;
        }
        ++pos_;
        if (escaped == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (AtEnd() || !IsHex(Peek())) {
              return false;
            }
            ++pos_;
          }
        } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }
  bool Number() {
    Take('-');
    // Nothing more is read after a leading zero: in 01 the 1 is left over, and the caller refuses
    // it because it expects a comma, a closing bracket or a brace.
    if (Take('0')) {
    } else if (Peek() >= '1' && Peek() <= '9') {
      Digits();
    } else {
      return false;
    }
    if (Take('.') && !Digits()) {
      return false;
    }
    if (Take('e') || Take('E')) {
      if (!Take('+')) {
        Take('-');
      }
      if (!Digits()) {
        return false;
      }
    }
    return true;
  }
  bool Digits() {
    const std::size_t begin = pos_;
    while (Peek() >= '0' && Peek() <= '9' && !AtEnd()) {
      ++pos_;
    }
    return pos_ != begin;
  }
  bool Value() {
    SkipBlanks();
    switch (Peek()) {
      case '{':
        return Object();
      case '[':
        return Array();
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }
  bool Array() {
    if (++depth_ > kDeepest || !Take('[')) {
      return false;
    }
    SkipBlanks();
    // An empty array ends here. Otherwise a value must follow each comma, so [1,] fails in Value.
    if (!Take(']')) {
      do {
        if (!Value()) {
          return false;
        }
        SkipBlanks();
      } while (Take(','));
      if (!Take(']')) {
        return false;
      }
    }
    --depth_;
    return true;
  }
  bool Object() {
    if (++depth_ > kDeepest || !Take('{')) {
      return false;
    }
    SkipBlanks();
    if (!Take('}')) {
      do {
        SkipBlanks();
        if (!String()) {
          return false;
        }
        SkipBlanks();
        if (!Take(':') || !Value()) {
          return false;
        }
        SkipBlanks();
      } while (Take(','));
      if (!Take('}')) {
        return false;
      }
    }
    --depth_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::vector<std::string_view> ReferenceLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t begin = 0;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\n' || bytes[i] == '\r') {
      lines.push_back(bytes.substr(begin, i - begin));
      // CR LF is taken as one end, so "a\r\nb" gives two lines and not an empty one between them.
      const bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
      i += crlf ? 2 : 1;
      begin = i;
    } else {
      ++i;
    }
  }
  if (begin < bytes.size()) {
    lines.push_back(bytes.substr(begin));
  }
  return lines;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // Only the second byte's range depends on the lead. E0 and F0 raise its lower bound to exclude
    // overlong forms, ED lowers the upper one to exclude surrogates, and F4 lowers it to stop at
    // U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the range of the second byte
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is invalid and never read past.
    if (i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = byte(i + k);
      const unsigned char first = k == 1 ? low : 0x80;
      const unsigned char last = k == 1 ? high : 0xBF;
      if (next < first || next > last) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

bool IsJsonObject(std::string_view text) { return JsonReader(text).WholeObject(); }

}  // namespace zorvik::fuzz
