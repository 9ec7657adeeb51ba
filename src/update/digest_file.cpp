/*
 * Picks one MD5 digest out of the text of a digest file. DigestFor cuts the text into trimmed
 * lines and ParseLine turns each into a digest and a name; names matter only when there are
 * several digests. A single line that does not parse fails the whole text, so a web page served in
 * its place is not taken for digests. The parsed names are views into the caller's text, while the
 * digest handed back is a copy.
 */
#include "update/digest_file.hpp"

#include <optional>
#include <vector>

namespace zorvik {
namespace {

struct DigestLine {
  std::string hex;
  std::string_view name;  // empty for a bare digest
};

constexpr std::size_t kHexDigits = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Folds upper-case digits to lower case, so a digest has one spelling however it was published.
std::optional<std::string> HexDigest(std::string_view text) {
  if (text.size() != kHexDigits) {
    return std::nullopt;
  }
  std::string hex;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
      hex += c;
    } else if (c >= 'A' && c <= 'F') {
      hex += static_cast<char>(c - 'A' + 'a');
    } else {
      return std::nullopt;
    }
  }
  return hex;
}

std::optional<DigestLine> ParseLine(std::string_view line) {
  constexpr std::string_view kBsdStart = "MD5 (";
  constexpr std::string_view kBsdMiddle = ") = ";
  if (line.substr(0, kBsdStart.size()) == kBsdStart) {
    // The last ") = " ends the name, so a name that contains one stays whole: "MD5 (a) = b) = "
    // and a digest gives the name "a) = b".
    const std::size_t middle = line.rfind(kBsdMiddle);
    if (middle == std::string_view::npos || middle < kBsdStart.size()) {
      return std::nullopt;
    }
    auto hex = HexDigest(line.substr(middle + kBsdMiddle.size()));
    if (!hex) {
      return std::nullopt;
    }
    return DigestLine{*std::move(hex), line.substr(kBsdStart.size(), middle - kBsdStart.size())};
  }
  // A shorter line gives a shorter piece, which HexDigest refuses, so the substr after this check
  // cannot start past the end.
  auto hex = HexDigest(line.substr(0, kHexDigits));
  if (!hex) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(kHexDigits);
  if (rest.empty()) {
    return DigestLine{*std::move(hex), {}};
  }
  // A longer hash, such as SHA-1's 40 digits, is refused here instead of being cut to its first
  // 32.
  if (!IsBlank(rest.front())) {
    return std::nullopt;
  }
  rest = Trimmed(rest);
  if (!rest.empty() && rest.front() == '*') {  // md5sum's mark for a file read in binary mode
    rest.remove_prefix(1);
  }
  return DigestLine{*std::move(hex), rest};
}

// The last part of a path or URL path, so that "stats/x" and "x" name the same file.
std::string_view BaseName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

Expected<std::string, UpdateFailure> DigestFor(std::string_view digest_file,
                                               std::string_view file_name) {
  std::vector<DigestLine> digests;
  while (!digest_file.empty()) {
    const std::size_t end = digest_file.find('\n');
    const std::string_view line = Trimmed(digest_file.substr(0, end));
    // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop forever.
    digest_file.remove_prefix(end == std::string_view::npos ? digest_file.size() : end + 1);
    if (line.empty()) {
      continue;
    }
    auto digest = ParseLine(line);
    if (!digest) {
      return Unexpected(UpdateFailure{.reason = "not an MD5 digest file: a line reads \"" +
                                                std::string(line.substr(0, 60)) +
                                                (line.size() > 60 ? "...\"" : "\"")});
    }
    digests.push_back(*std::move(digest));
  }
  if (digests.empty()) {
    return Unexpected(UpdateFailure{.reason = "the digest file is empty"});
  }
  if (digests.size() == 1) {
    return digests.front().hex;
  }
  // The first match wins. A bare digest has an empty name, so it does not match a file name that
  // has a last part.
  for (const DigestLine& digest : digests) {
    if (BaseName(digest.name) == BaseName(file_name)) {
      return digest.hex;
    }
  }
  return Unexpected(UpdateFailure{.reason = "the digest file lists several files but not " +
                                            std::string(file_name)});
}

}  // namespace zorvik
