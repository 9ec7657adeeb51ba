#pragma once

#include <string>
#include <string_view>

namespace zorvik {

// Which encoding the bytes of a data file are in.
enum class SourceEncoding {
  kSystemCodePage,  // the ANSI code page on Windows; CP932 elsewhere
  kUtf8,
};

// The code page that kSystemCodePage stands for here: the ANSI code page on Windows, which a
// user may change; 932 elsewhere. Text decoded under one reads otherwise under another, so what
// keeps decoded text names the code page it was decoded in.
unsigned SystemCodePage();

// Marks a data file as UTF-8 when it starts with it; it is not part of the first line.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Turns the bytes of a data file into UTF-8. Byte sequences that are not valid in the source
// encoding become U+FFFD, so every input yields text.
class TextDecoder {
 public:
  explicit TextDecoder(SourceEncoding encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;
  TextDecoder(TextDecoder&& other) noexcept;
  TextDecoder& operator=(TextDecoder&& other) noexcept;

  // The bytes as UTF-8. Pure ASCII is returned as it is; otherwise the view points into this
  // decoder and stays valid until the next call.
  std::string_view ToUtf8(std::string_view bytes);

 private:
  void Convert(std::string_view bytes);
  void Close();

  SourceEncoding encoding_;
  void* converter_ = nullptr;  // the iconv handle off Windows
  bool converter_tried_ = false;
  std::string output_;
};

}  // namespace zorvik
