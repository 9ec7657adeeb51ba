#include "update/verify.hpp"

#include "update/md5.hpp"

namespace zorvik {

std::optional<std::string> CheckDigest(std::string_view bytes, std::string_view expected_hex) {
  const std::string actual = Md5Hex(bytes);
  if (actual == expected_hex) {
    return std::nullopt;
  }
  return "damaged or incomplete: its MD5 digest is " + actual + ", the published one is " +
         std::string(expected_hex) + " (" + std::to_string(bytes.size()) + " bytes received)";
}

Expected<RegistryCheck, std::string> CheckContent(const std::filesystem::path& path,
                                                  std::size_t registry) {
  auto check = CheckRegistryFile(path, registry);
  if (!check) {
    const LoadError& error = check.error();
    return Unexpected(
        (error.line != 0 ? "line " + std::to_string(error.line) + ": " : std::string()) +
        error.reason);
  }
  return *check;
}

}  // namespace zorvik
