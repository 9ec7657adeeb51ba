/*
 * Walks the inputs in order and passes each source to the lookup for arguments or the one for
 * streams, keeping the worst status seen. Neighbouring arguments go together as one batch, and a
 * running count of the arguments answered so far carries their numbering on past a file or
 * standard input that stands between them.
 */
#include "cli/lookup_inputs.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/translation.hpp"

namespace zorvik {
namespace {

std::FILE* OpenForReading(const std::string& utf8_path) {
#ifdef _WIN32
  const std::filesystem::path path(std::u8string(utf8_path.begin(), utf8_path.end()));
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(utf8_path.c_str(), "rb");
#endif
}

// The worse of two statuses: a usage or data error above an input that is no address.
int Worse(int a, int b) { return std::max(a, b); }

}  // namespace

int LookUpInputs(const AddressDatabase& database, std::span<const LookupInput> inputs,
                 LookupStreams streams) {
  int status = kAllAddresses;
  std::size_t arguments_before = 0;
  for (std::size_t i = 0; i < inputs.size();) {
    const LookupInput& input = inputs[i];
    if (input.kind == LookupInput::Kind::kArgument) {
      // A run of arguments is answered as one batch.
      std::vector<std::string> run;
      for (; i < inputs.size() && inputs[i].kind == LookupInput::Kind::kArgument; ++i) {
        run.push_back(inputs[i].text);
      }
      status = Worse(status, LookUpArguments(database, run, streams, arguments_before));
      // For A B --file=F C, the batch that holds C starts with 2 before it, so messages call C
      // argument 3.
      arguments_before += run.size();
      continue;
    }
    ++i;
    if (input.kind == LookupInput::Kind::kStandardInput) {
      LookupStreams from_stdin = streams;
      from_stdin.file_name = {};
      status = Worse(status, LookUpStream(database, stdin, from_stdin));
      continue;
    }
    std::FILE* file = OpenForReading(input.text);
    if (file == nullptr) {
      std::fprintf(streams.err, Tr("zorvik-lookup: cannot open %s: %s\n"), input.text.c_str(),
                   std::strerror(errno));
      // This is the highest status, so plain assignment equals Worse here, and later sources
      // cannot lower it.
      status = kUsageOrDataError;
      continue;
    }
    LookupStreams from_file = streams;
    from_file.file_name = input.text;
    status = Worse(status, LookUpStream(database, file, from_file));
    std::fclose(file);
  }
  return status;
}

}  // namespace zorvik
