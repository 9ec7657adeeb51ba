#pragma once

#include <string>
#include <string_view>

#include "base/expected.hpp"
#include "update/failure.hpp"

namespace zorvik {

// The MD5 digest that a published digest file gives for the file `file_name`, as 32 lower-case
// hex digits. Each line may be "MD5 (name) = hex" (BSD md5), "hex  name" or "hex *name"
// (md5sum), or a bare hex digest. A file with one digest gives it whatever name it carries, as
// mirrors rename files; with several, the line naming `file_name` is taken. The error says why
// the text is not such a file.
Expected<std::string, UpdateFailure> DigestFor(std::string_view digest_file,
                                               std::string_view file_name);

}  // namespace zorvik
