// Runs a fuzz target's entry point, without libFuzzer, on each file named on the command line
// and on each file in each folder named, so that the normal tests replay the kept inputs.
// A broken property names the file and the property and fails the run; the other files
// still run. A crash or a sanitizer report ends the run after the name of the file it was on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace zorvik::fuzz {
namespace {

// What Require throws here, where a fuzz target would stop the process.
class PropertyFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !in.is_open()) {
    return std::nullopt;
  }
  return bytes;
}

// The files to run: each file named, and the files of each folder named in name order.
std::vector<std::filesystem::path> InputsOf(int argc, char** argv, bool& usable) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path named(argv[i]);
    std::error_code error;
    if (!std::filesystem::is_directory(named, error)) {
      inputs.push_back(named);
      continue;
    }
    std::vector<std::filesystem::path> in_folder;
    for (const auto& entry : std::filesystem::directory_iterator(named, error)) {
      if (entry.is_regular_file()) {
        in_folder.push_back(entry.path());
      }
    }
    if (error || in_folder.empty()) {
      std::fprintf(stderr, "%s: no inputs in this folder\n", named.c_str());
      usable = false;
    }
    std::sort(in_folder.begin(), in_folder.end());
    inputs.insert(inputs.end(), in_folder.begin(), in_folder.end());
  }
  return inputs;
}

// Whether the target's properties hold for the input in `path`; tells why not on stderr.
bool Replay(const std::filesystem::path& path) {
  const auto bytes = ReadFile(path);
  if (!bytes) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  // Printed first, so that a crash's report follows the name of the file that caused it.
  std::fprintf(stderr, "%s: %zu bytes\n", path.c_str(), bytes->size());
  std::fflush(stderr);
  try {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  } catch (const PropertyFailure& failure) {
    std::fprintf(stderr, "%s: FAILED: property does not hold: %s\n", path.c_str(), failure.what());
    return false;
  } catch (const std::exception& thrown) {
    std::fprintf(stderr, "%s: FAILED: threw %s\n", path.c_str(), thrown.what());
    return false;
  }
  return true;
}

}  // namespace

void Require(bool holds, std::string_view property) {
  if (!holds) {
    throw PropertyFailure(std::string(property));
  }
}

}  // namespace zorvik::fuzz

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  bool usable = true;
  const auto inputs = zorvik::fuzz::InputsOf(argc, argv, usable);
  std::size_t failed = 0;
  for (const auto& path : inputs) {
    failed += zorvik::fuzz::Replay(path) ? 0 : 1;
  }
  std::fprintf(stderr, "%zu of %zu inputs failed\n", failed, inputs.size());
  if (!usable) {
    return 2;
  }
  return failed == 0 ? 0 : 1;
}
