#pragma once

#include <filesystem>
#include <string>

namespace zorvik::testing {

// Test set-ups that each system makes its own way.

// Has the HTTP library go straight to 127.0.0.1 even when the environment names a proxy.
void BypassProxyForLoopback();

// Makes something at `path` that is not a regular file and that a reader could block on where
// the system has one: a FIFO, or on Windows, whose folders hold no FIFOs, a folder. Gives what
// it is as messages name it ("a FIFO").
std::string MakeOtherThanAFile(const std::filesystem::path& path);

}  // namespace zorvik::testing
