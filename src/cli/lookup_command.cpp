#include "cli/lookup_command.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/output_buffer.hpp"
#include "data/line_reader.hpp"

namespace zorvik {
namespace {

// Writes one answer line per input and reports inputs that are not addresses.
class AnswerWriter {
 public:
  AnswerWriter(const AddressDatabase& database, LookupStreams streams)
      : database_(database), err_(streams.err), out_(streams.out) {}

  // `where` names the input for messages, such as "line 3" or "argument 2".
  void Answer(std::string_view input, std::string_view where_kind, std::size_t where_number) {
    out_.Append(input);
    out_.Append('\t');
    const auto answer = LookupAddressText(database_, input);
    if (!answer) {
      out_.Append('\t');
      out_.EndLine();
      ReportNotAnAddress(input, answer.error(), where_kind, where_number);
      return;
    }
    out_.Append(answer->cc);
    out_.Append('\t');
    out_.Append(answer->name);
    out_.EndLine();
  }

  // Whether to go on: false once the output can no longer be written.
  [[nodiscard]] bool writable() const { return !out_.failed(); }

  int Finish() {
    out_.Flush();
    if (out_.failed()) {
      if (out_.error_number() == EPIPE) {
        return kAllAddresses;  // the reader went away: nothing more is wanted
      }
      std::fprintf(err_, "zorvik-lookup: cannot write the output: %s\n",
                   std::strerror(out_.error_number()));
      return kUsageOrDataError;
    }
    return any_not_address_ ? kSomeNotAddresses : kAllAddresses;
  }

 private:
  void ReportNotAnAddress(std::string_view input, const AddressTextError& error,
                          std::string_view where_kind, std::size_t where_number) {
    any_not_address_ = true;
    // Answers written so far go out first, so that on a shared terminal the message stands
    // after the line it is about.
    out_.Flush();
    std::fprintf(err_, "zorvik-lookup: %.*s %zu: not an address (%s): %.*s\n",
                 static_cast<int>(where_kind.size()), where_kind.data(), where_number,
                 Describe(error).c_str(), static_cast<int>(input.size()), input.data());
  }

  const AddressDatabase& database_;
  std::FILE* err_;
  OutputBuffer out_;
  bool any_not_address_ = false;
};

}  // namespace

int LookUpArguments(const AddressDatabase& database, const std::vector<std::string>& addresses,
                    LookupStreams streams) {
  AnswerWriter writer(database, streams);
  for (std::size_t i = 0; i < addresses.size() && writer.writable(); ++i) {
    writer.Answer(addresses[i], "argument", i + 1);
  }
  return writer.Finish();
}

int LookUpStream(const AddressDatabase& database, std::FILE* in, LookupStreams streams) {
  AnswerWriter writer(database, streams);
  LineReader lines(in);
  std::string_view line;
  while (writer.writable() && lines.Next(line)) {
    writer.Answer(line, "line", lines.line_number());
  }
  if (lines.read_error() != 0) {
    std::fprintf(streams.err, "zorvik-lookup: cannot read the input: %s\n",
                 std::strerror(lines.read_error()));
    writer.Finish();
    return kUsageOrDataError;
  }
  return writer.Finish();
}

}  // namespace zorvik
