#include "cli/lookup_command.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "base/ipv6_text.hpp"
#include "base/translation.hpp"
#include "base/utf8.hpp"
#include "base/worker_threads.hpp"
#include "cli/chunk_reader.hpp"
#include "cli/input_text.hpp"
#include "cli/write_failure.hpp"
#include "lookup/partition_pieces.hpp"

namespace zorvik {
namespace {

// A text that is not an address, for the message on standard error.
struct NotAnAddress {
  std::size_t number;  // the line or argument, counted from 1 within its batch
  std::string message;
};

// The answers for a batch of inputs, ready to be written.
struct Answers {
  std::string output;
  std::vector<NotAnAddress> not_addresses;
  std::size_t inputs = 0;
};

// Writes the line for each piece of a range.
template <typename Address, typename Index, typename Format>
void AppendRange(const AnswerFormatter& formatter, std::string& out, std::string_view input,
                 RecordKind kind, const Index& index, Address first, Address last, Format format) {
  for (const Piece<Address>& piece : PiecesOf(index, first, last)) {
    formatter.AppendPiece(out, input, AnswerOfRow(formatter.database(), kind, piece.row),
                          {format(piece.first), format(piece.last)});
  }
}

// Answers a batch of inputs together, so that the searches of each kind overlap (see
// AnswerAddresses). An input longer than `longest` is not an address, and only its start is
// shown.
void AnswerBatch(const AnswerFormatter& formatter, std::span<const std::string_view> inputs,
                 std::size_t longest, QueryTextOptions reading, Answers& answers) {
  constexpr std::size_t kMost = 64;
  std::array<std::uint32_t, kMost> ipv4{};
  std::array<Ipv6Address, kMost> ipv6{};
  std::array<std::uint32_t, kMost> as_numbers{};
  std::array<LookupAnswer, kMost> ipv4_answers{};
  std::array<LookupAnswer, kMost> ipv6_answers{};
  std::array<LookupAnswer, kMost> as_number_answers{};
  std::array<Query, kMost> queries{};
  std::array<std::optional<InputError>, kMost> errors{};
  const AddressDatabase& database = formatter.database();
  for (std::size_t begin = 0; begin < inputs.size(); begin += kMost) {
    const std::span<const std::string_view> batch =
        inputs.subspan(begin, std::min(kMost, inputs.size() - begin));
    std::size_t ipv4_count = 0;
    std::size_t ipv6_count = 0;
    std::size_t as_number_count = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      errors[i].reset();
      if (batch[i].size() > longest) {
        errors[i] = LineTooLong{};
        continue;
      }
      auto query = ParseQuery(batch[i], reading);
      if (!query) {
        errors[i] = std::move(query).error();
        continue;
      }
      queries[i] = *query;
      if (const auto* address = std::get_if<Ipv4Query>(&query->value)) {
        ipv4[ipv4_count++] = address->address;
      } else if (const auto* address6 = std::get_if<Ipv6Query>(&query->value)) {
        ipv6[ipv6_count++] = address6->address;
      } else if (const auto* number = std::get_if<AsNumberQuery>(&query->value)) {
        as_numbers[as_number_count++] = number->number;
      }
    }
    AnswerAddresses(database, std::span(ipv4.data(), ipv4_count),
                    std::span(ipv4_answers.data(), ipv4_count));
    AnswerAddresses(database, std::span(ipv6.data(), ipv6_count),
                    std::span(ipv6_answers.data(), ipv6_count));
    AnswerAsNumbers(database, std::span(as_numbers.data(), as_number_count),
                    std::span(as_number_answers.data(), as_number_count));
    std::size_t next_ipv4 = 0;
    std::size_t next_ipv6 = 0;
    std::size_t next_as_number = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      ++answers.inputs;
      if (errors[i]) {
        const std::string_view shown =
            batch[i].size() > longest ? Utf8Prefix(batch[i], kShownOfLongLine) : batch[i];
        formatter.Append(answers.output, shown, Unexpected(*errors[i]));
        answers.not_addresses.push_back({answers.inputs, std::string(Tr("not an address")) + " (" +
                                                             Tr(Describe(*errors[i]).c_str()) +
                                                             "): " + std::string(shown)});
        continue;
      }
      const auto& value = queries[i].value;
      if (std::holds_alternative<Ipv4Query>(value)) {
        formatter.Append(answers.output, batch[i], ipv4_answers[next_ipv4++]);
      } else if (std::holds_alternative<Ipv6Query>(value)) {
        formatter.Append(answers.output, batch[i], ipv6_answers[next_ipv6++]);
      } else if (std::holds_alternative<AsNumberQuery>(value)) {
        formatter.Append(answers.output, batch[i], as_number_answers[next_as_number++]);
      } else if (const auto* range = std::get_if<Ipv4RangeQuery>(&value)) {
        AppendRange(formatter, answers.output, batch[i], RecordKind::kIpv4, database.index,
                    range->first, range->last, FormatDottedAddress);
      } else if (const auto* range6 = std::get_if<Ipv6RangeQuery>(&value)) {
        AppendRange(formatter, answers.output, batch[i], RecordKind::kIpv6, database.ipv6_index,
                    range6->first, range6->last, FormatIpv6Address);
      }
    }
  }
}

// Every line of a chunk; a line may end in CR LF.
Answers AnswerLines(const AnswerFormatter& formatter, std::string_view chunk,
                    QueryTextOptions reading) {
  Answers answers;
  answers.output.reserve(chunk.size() * 2);
  std::vector<std::string_view> lines;
  while (!chunk.empty()) {
    const std::size_t line_end = chunk.find('\n');
    std::string_view line = chunk.substr(0, line_end);
    chunk.remove_prefix(line_end == std::string_view::npos ? chunk.size() : line_end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
  }
  AnswerBatch(formatter, lines, kLongestInputLine, reading, answers);
  return answers;
}

// Writes batches of answers in order, the messages of each after its answers, so that a
// message never splits an answer line and follows the line it is about.
class AnswerWriter {
 public:
  // `input_kind` names the inputs in the messages, "argument" or "line", unless they are the
  // lines of a named file.
  AnswerWriter(LookupStreams streams, std::string_view input_kind, std::size_t inputs_before = 0)
      : streams_(streams), input_kind_(input_kind), inputs_before_(inputs_before) {}

  // False once the output can no longer be written.
  bool Write(const Answers& answers) {
    if (failed_) {
      return false;
    }
    errno = 0;
    if (std::fwrite(answers.output.data(), 1, answers.output.size(), streams_.out) !=
            answers.output.size() ||
        std::fflush(streams_.out) != 0) {
      failed_ = true;
      write_error_ = errno;
      return false;
    }
    for (const NotAnAddress& input : answers.not_addresses) {
      // Written by length, since the input it quotes may hold NUL bytes.
      const std::string number = std::to_string(inputs_before_ + input.number);
      const std::string where = streams_.file_name.empty()
                                    ? std::string(input_kind_) + " " + number
                                    : std::string(streams_.file_name) + ":" + number;
      const std::string message = "zorvik-lookup: " + where + ": " + input.message + "\n";
      std::fwrite(message.data(), 1, message.size(), streams_.err);
    }
    any_not_address_ = any_not_address_ || !answers.not_addresses.empty();
    inputs_before_ += answers.inputs;
    return true;
  }

  int Status() const {
    if (failed_) {
      if (IsClosedPipe(write_error_)) {
        return kAllAddresses;  // the reader went away: nothing more is wanted
      }
      ReportWriteFailure(streams_.err, write_error_);
      return kUsageOrDataError;
    }
    return any_not_address_ ? kSomeNotAddresses : kAllAddresses;
  }

 private:
  LookupStreams streams_;
  std::string_view input_kind_;
  std::size_t inputs_before_ = 0;
  bool any_not_address_ = false;
  bool failed_ = false;
  int write_error_ = 0;
};

// How long the stream waits for more input before it writes the answers it has.
constexpr std::chrono::milliseconds kWriterPatience{5};

// One chunk of input on its way through the workers.
struct Job {
  std::string input;
  Answers answers;
  std::future<void> answered;
};

}  // namespace

int LookUpArguments(const AddressDatabase& database, const std::vector<std::string>& addresses,
                    LookupStreams streams, std::size_t numbers_before) {
  const AnswerFormatter formatter(database, streams.format);
  const std::vector<std::string_view> inputs(addresses.begin(), addresses.end());
  Answers answers;
  // The system bounds what a command line holds, so an argument is read whole however long.
  AnswerBatch(formatter, inputs, std::numeric_limits<std::size_t>::max(), streams.reading, answers);
  AnswerWriter writer(streams, Tr("argument"), numbers_before);
  writer.Write(answers);
  return writer.Status();
}

int LookUpStream(const AddressDatabase& database, std::FILE* in, LookupStreams streams,
                 unsigned threads) {
  AnswerWriter writer(streams, Tr("line"));
  // A cut line keeps two bytes more than an address line may have, so that it is still too
  // long once a CR at its end is taken off.
  ChunkReader reader(in, kLongestInputLine + 2);
  const AnswerFormatter formatter(database, streams.format);
  std::deque<std::unique_ptr<Job>> in_flight;  // in input order
  bool writable = true;
  {
    // Declared after the jobs, so that leaving this block, by an exception too, waits for the
    // tasks still running before their jobs are freed.
    WorkerThreads workers(threads);
    const std::size_t most_in_flight = 2 * workers.size() + 1;  // bounds the memory
    const auto write_finished = [&](bool wait_for_first) {
      while (!in_flight.empty() && writable) {
        Job& first = *in_flight.front();
        if (!wait_for_first &&
            first.answered.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
          return;
        }
        wait_for_first = false;
        first.answered.get();  // what the task threw, thrown again here
        writable = writer.Write(first.answers);
        in_flight.pop_front();
      }
    };
    for (;;) {
      // Before a read that would wait, every answer so far goes out, so that each line is
      // answered as soon as it is in: `tail -f log | zorvik-lookup` shows its last line too.
      // A writer that is only a little behind, as a program feeding a pipe is, gets a moment
      // first, so that the chunks in flight keep the threads busy; on a file more input is
      // always waiting and nothing changes.
      if (!in_flight.empty()) {
        write_finished(false);
        if (!in_flight.empty() && !reader.InputWaiting(kWriterPatience)) {
          while (!in_flight.empty() && writable) {
            write_finished(true);
          }
        }
      }
      auto job = std::make_unique<Job>();
      if (!writable || !reader.Next(job->input)) {
        break;
      }
      job->answered = workers.Submit([&formatter, &work = *job, reading = streams.reading] {
        work.answers = AnswerLines(formatter, work.input, reading);
      });
      in_flight.push_back(std::move(job));
      write_finished(in_flight.size() >= most_in_flight);
    }
    while (!in_flight.empty() && writable) {
      write_finished(true);
    }
  }
  if (reader.read_error() != 0) {
    std::fprintf(
        streams.err, Tr("zorvik-lookup: cannot read %s: %s\n"),
        streams.file_name.empty() ? Tr("the input") : std::string(streams.file_name).c_str(),
        std::strerror(reader.read_error()));
    writer.Status();
    return kUsageOrDataError;
  }
  return writer.Status();
}

}  // namespace zorvik
