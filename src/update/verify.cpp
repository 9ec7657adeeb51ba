/*
 * Checks a registry's statistics in two ways: the bytes against a published MD5 digest, and the
 * file's content through CheckRegistryFile. Both failures carry a reason but no location.
 */
#include "update/verify.hpp"

#include "update/md5.hpp"

namespace zorvik {

std::optional<UpdateFailure> CheckDigest(std::string_view bytes, std::string_view expected_hex) {
  const std::string actual = Md5Hex(bytes);
  // Compared as text, so an expected digest in upper case or with a trailing space does not match.
  if (actual == expected_hex) {
    return std::nullopt;
  }
  return UpdateFailure{.reason = "damaged or incomplete: its MD5 digest is " + actual +
                                 ", the published one is " + std::string(expected_hex) + " (" +
                                 std::to_string(bytes.size()) + " bytes received)"};
}

Expected<RegistryCheck, UpdateFailure> CheckContent(const std::filesystem::path& path,
                                                    std::size_t registry) {
  auto check = CheckRegistryFile(path, registry);
  if (!check) {
    const LoadError& error = check.error();
    return Unexpected(UpdateFailure{
        .reason = (error.line != 0 ? "line " + std::to_string(error.line) + ": " : std::string()) +
                  error.reason});
  }
  return *check;
}

}  // namespace zorvik
