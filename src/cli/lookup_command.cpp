#include "cli/lookup_command.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/translation.hpp"
#include "base/worker_threads.hpp"
#include "cli/chunk_answers.hpp"
#include "cli/chunk_reader.hpp"
#include "cli/write_failure.hpp"

namespace zorvik {
namespace {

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

// One chunk of input on its way through the workers. Jobs are used again, their buffers with
// them, so that the stream allocates no memory once every job has seen a chunk.
struct Job {
  std::string storage;
  std::string_view input;  // in storage
  Answers answers;
  std::future<void> answered;
};

// Answers each chunk on this thread as soon as it is read, for a process that may run on one
// processor only: there a worker would only take turns with the thread that reads.
void AnswerInTurn(const AnswerFormatter& formatter, ChunkReader& reader, AnswerWriter& writer,
                  QueryTextOptions reading) {
  Job job;
  for (;;) {
    const std::optional<std::string_view> input = reader.Next(job.storage);
    if (!input) {
      return;
    }
    job.input = *input;
    job.answers.Clear();
    AnswerChunk(formatter, job.input, reading, job.answers);
    if (!writer.Write(job.answers)) {
      return;
    }
  }
}

// Answers chunks on `threads` workers, several chunks in flight, and writes them in input order.
void AnswerOnWorkers(const AnswerFormatter& formatter, ChunkReader& reader, AnswerWriter& writer,
                     QueryTextOptions reading, unsigned threads) {
  std::deque<std::unique_ptr<Job>> in_flight;  // in input order
  std::vector<std::unique_ptr<Job>> spare;     // written, to be used again
  bool writable = true;
  // Declared after the jobs, so that leaving this function, by an exception too, waits for the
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
      spare.push_back(std::move(in_flight.front()));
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
    std::unique_ptr<Job> job;
    if (spare.empty()) {
      job = std::make_unique<Job>();
    } else {
      job = std::move(spare.back());
      spare.pop_back();
      job->answers.Clear();
    }
    if (!writable) {
      break;
    }
    const std::optional<std::string_view> input = reader.Next(job->storage);
    if (!input) {
      break;
    }
    job->input = *input;
    job->answered = workers.Submit([&formatter, &work = *job, reading] {
      AnswerChunk(formatter, work.input, reading, work.answers);
    });
    in_flight.push_back(std::move(job));
    write_finished(in_flight.size() >= most_in_flight);
  }
  while (!in_flight.empty() && writable) {
    write_finished(true);
  }
}

}  // namespace

int LookUpArguments(const AddressDatabase& database, const std::vector<std::string>& addresses,
                    LookupStreams streams, std::size_t numbers_before) {
  const AnswerFormatter formatter(database, streams.format);
  const std::vector<std::string_view> inputs(addresses.begin(), addresses.end());
  Answers answers;
  // The system bounds what a command line holds, so an argument is read whole however long.
  AnswerInputs(formatter, inputs, std::numeric_limits<std::size_t>::max(), streams.reading,
               answers);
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
  if (threads == 0) {
    threads = UsableProcessors();
  }
  if (threads == 1) {
    AnswerInTurn(formatter, reader, writer, streams.reading);
  } else {
    AnswerOnWorkers(formatter, reader, writer, streams.reading, threads);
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
