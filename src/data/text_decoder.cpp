#include "data/text_decoder.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace zorvik {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Copies well-formed UTF-8 and replaces the first byte of each ill-formed sequence with U+FFFD.
void AppendWellFormedUtf8(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    const std::size_t length = WellFormedUtf8Length(bytes);
    out.append(length == 0 ? kReplacement : bytes.substr(0, length));
    bytes.remove_prefix(length == 0 ? 1 : length);
  }
}

}  // namespace

// The converter is opened at the first text that needs it: most data is ASCII throughout, and
// opening one costs more than reading a piece of ASCII lines.
TextDecoder::TextDecoder(SourceEncoding encoding) : encoding_(encoding) {}

TextDecoder::~TextDecoder() { Close(); }

TextDecoder::TextDecoder(TextDecoder&& other) noexcept
    : encoding_(other.encoding_),
      converter_(std::exchange(other.converter_, nullptr)),
      converter_tried_(std::exchange(other.converter_tried_, false)),
      output_(std::move(other.output_)) {}

TextDecoder& TextDecoder::operator=(TextDecoder&& other) noexcept {
  if (this != &other) {
    Close();
    encoding_ = other.encoding_;
    converter_ = std::exchange(other.converter_, nullptr);
    converter_tried_ = std::exchange(other.converter_tried_, false);
    output_ = std::move(other.output_);
  }
  return *this;
}

void TextDecoder::Close() {
#ifndef _WIN32
  if (converter_ != nullptr) {
    iconv_close(static_cast<iconv_t>(converter_));
    converter_ = nullptr;
  }
#endif
}

std::string_view TextDecoder::ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) {
    return bytes;
  }
  Convert(bytes);
  return output_;
}

#ifdef _WIN32

namespace {

void AppendUtf16AsUtf8(const wchar_t* wide, int wide_length, std::string& out) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide, wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return;
  }
  const std::size_t used = out.size();
  out.resize(used + static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide, wide_length, out.data() + used, length, nullptr, nullptr);
}

// Whether `code_page` gives `bytes` a character of its own. Code page 932 maps the bytes 0x80,
// 0xA0 and 0xFD to 0xFF, which Shift_JIS leaves unassigned, to placeholders (U+0080,
// U+F8F0 to U+F8F3); they count as invalid here, as they do for the CP932 decoder elsewhere.
bool IsCharacterOf(UINT code_page, std::string_view bytes) {
  if (code_page == 932 && bytes.size() == 1) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    return byte != 0x80 && byte != 0xA0 && byte < 0xFD;
  }
  return true;
}

// Decodes with a code page that has one- and two-byte characters (or one-byte ones only):
// each sequence the code page rejects loses its first byte to U+FFFD, and decoding goes on
// after that byte.
void AppendCodePageText(UINT code_page, std::string_view bytes, std::string& out) {
  std::wstring wide(bytes.size(), L'\0');
  const int input_length = static_cast<int>(bytes.size());
  const int whole = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), input_length,
                                        wide.data(), input_length);
  // All at once when the code page takes the whole text, unless CP932's placeholders may be in it.
  if (whole > 0 &&
      (code_page != 932 || bytes.find_first_of("\x80\xA0\xFD\xFE\xFF") == std::string_view::npos)) {
    AppendUtf16AsUtf8(wide.data(), whole, out);
    return;
  }
  // Some sequence is invalid: go character by character.
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++at;
      continue;
    }
    const std::size_t length =
        IsDBCSLeadByteEx(code_page, lead) != FALSE && at + 1 < bytes.size() ? 2 : 1;
    const std::string_view character = bytes.substr(at, length);
    wchar_t decoded[2];
    const int got = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, character.data(),
                                        static_cast<int>(length), decoded, 2);
    if (got > 0 && IsCharacterOf(code_page, character)) {
      AppendUtf16AsUtf8(decoded, got, out);
      at += length;
    } else {
      out += kReplacement;
      ++at;
    }
  }
}

}  // namespace

void TextDecoder::Convert(std::string_view bytes) {
  output_.clear();
  const UINT code_page = encoding_ == SourceEncoding::kUtf8 ? CP_UTF8 : SystemCodePage();
  if (code_page == CP_UTF8) {
    AppendWellFormedUtf8(bytes, output_);
  } else if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    output_ = kReplacement;
  } else {
    AppendCodePageText(code_page, bytes, output_);
  }
}

#else

void TextDecoder::Convert(std::string_view bytes) {
  output_.clear();
  if (encoding_ == SourceEncoding::kUtf8) {
    AppendWellFormedUtf8(bytes, output_);
    return;
  }
  // UTF-8 is checked by hand (see WellFormedUtf8Length); iconv is for CP932 only.
  if (converter_ == nullptr && !converter_tried_) {
    converter_tried_ = true;
    iconv_t handle = iconv_open("UTF-8", "CP932");
    if (handle != reinterpret_cast<iconv_t>(-1)) {  // NOLINT: iconv's documented failure value
      converter_ = handle;
    }
  }
  if (converter_ == nullptr) {
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) {
        output_ += c;
      } else {
        output_ += kReplacement;
      }
    }
    return;
  }
  auto* handle = static_cast<iconv_t>(converter_);
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  // Every source byte becomes at most three UTF-8 bytes in the encodings used here.
  output_.resize(bytes.size() * 3 + 4);
  char* in = const_cast<char*>(bytes.data());  // NOLINT: iconv's interface is not const-correct
  std::size_t in_left = bytes.size();
  char* out = output_.data();
  std::size_t out_left = output_.size();
  while (in_left > 0) {
    if (iconv(handle, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) {
      const std::size_t used = static_cast<std::size_t>(out - output_.data());
      output_.resize(output_.size() * 2);
      out = output_.data() + used;
      out_left = output_.size() - used;
      continue;
    }
    // An invalid or cut-off sequence: replace its first byte and go on after it.
    if (out_left < kReplacement.size()) {
      const std::size_t used = static_cast<std::size_t>(out - output_.data());
      output_.resize(output_.size() + 16);
      out = output_.data() + used;
      out_left = output_.size() - used;
    }
    std::copy(kReplacement.begin(), kReplacement.end(), out);
    out += kReplacement.size();
    out_left -= kReplacement.size();
    ++in;
    --in_left;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
  }
  output_.resize(static_cast<std::size_t>(out - output_.data()));
}

#endif

unsigned SystemCodePage() {
#ifdef _WIN32
  return GetACP();
#else
  return 932;
#endif
}

}  // namespace zorvik
