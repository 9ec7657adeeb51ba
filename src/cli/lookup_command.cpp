#include "cli/lookup_command.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/translation.hpp"
#include "base/worker_threads.hpp"
#include "cli/answer_output.hpp"
#include "cli/chunk_answers.hpp"
#include "cli/chunk_reader.hpp"
#include "cli/file_chunks.hpp"
#include "cli/input_text.hpp"
#include "cli/write_failure.hpp"

namespace zorvik {
namespace {

// The most batches of answers written in one call.
constexpr std::size_t kMostWrittenTogether = 16;
// The most threads a stream takes by itself. The one writer keeps up with the answers of three
// or four answering threads; on 15 processors, 8 threads were as fast as 15 at their best and
// faster in the median, where more only contended with the writer for memory.
constexpr unsigned kMostStreamThreads = 8;
// A cut line keeps two bytes more than an address line may have, so that it is still too long
// once a CR at its end is taken off.
constexpr std::size_t kLongestKept = kLongestInputLine + 2;

// Writes batches of answers in order, the messages of each after its answers, so that a
// message never splits an answer line and follows the line it is about.
class AnswerWriter {
 public:
  // `input_kind` names the inputs in the messages, "argument" or "line", unless they are the
  // lines of a named file.
  AnswerWriter(LookupStreams streams, std::string_view input_kind, std::size_t inputs_before = 0)
      : streams_(streams),
        output_(streams.out),
        input_kind_(input_kind),
        inputs_before_(inputs_before) {}

  // False once the output can no longer be written.
  bool Write(const Answers& answers) {
    const Answers* const one = &answers;
    return Write(std::span(&one, 1));
  }

  // The answers of several batches, in order, written together, then their messages.
  bool Write(std::span<const Answers* const> batches) {
    if (failed_) {
      return false;
    }
    std::array<std::string_view, kMostWrittenTogether> outputs{};
    for (std::size_t i = 0; i < batches.size(); i += outputs.size()) {
      const std::size_t count = std::min(outputs.size(), batches.size() - i);
      for (std::size_t j = 0; j < count; ++j) {
        outputs[j] = batches[i + j]->output;
      }
      if (!output_.Write(std::span(outputs.data(), count))) {
        failed_ = true;
        write_error_ = errno;
        return false;
      }
    }
    for (const Answers* answers : batches) {
      WriteMessages(*answers);
    }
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
  void WriteMessages(const Answers& answers) {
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
  }

  LookupStreams streams_;
  AnswerOutput output_;
  std::string_view input_kind_;
  std::size_t inputs_before_ = 0;
  bool any_not_address_ = false;
  bool failed_ = false;
  int write_error_ = 0;
};

// One chunk of input on its way from the reading to the writing. Jobs are used again, their
// buffers with them, so that the stream allocates no memory once every job has seen a chunk.
struct Job {
  std::string storage;
  std::string_view input;  // in storage
  Answers answers;
  std::uint64_t number = 0;  // in input order
};

// Answers each chunk on this thread as soon as it is read, for a process that may run on one
// processor only.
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

// Where a stream's chunks come from, each numbered in input order: one after another from a
// ChunkReader, or from a regular file's parts, several at once.
class ChunkSource {
 public:
  ChunkSource(ChunkReader& reader, FileChunks* parts) : reader_(reader), parts_(parts) {}

  // Fills the job with the next chunk and its number; false at the end of the input or once a
  // read failed.
  bool Next(Job& job) {
    if (parts_ != nullptr) {
      const FileChunks::Part part = parts_->Take();
      const std::optional<std::string_view> input = parts_->Read(part, job.storage);
      if (!input) {
        return false;
      }
      job.input = *input;
      job.number = part.number;
      return true;
    }
    const std::lock_guard lock(mutex_);
    const std::optional<std::string_view> input = reader_.Next(job.storage);
    if (!input) {
      return false;
    }
    job.input = *input;
    job.number = next_number_++;
    return true;
  }

  [[nodiscard]] int read_error() const {
    return parts_ != nullptr ? parts_->read_error() : reader_.read_error();
  }

 private:
  ChunkReader& reader_;
  FileChunks* parts_;
  std::mutex mutex_;  // held while the reader reads a chunk and numbers it
  std::uint64_t next_number_ = 0;
};

// A stream read, answered and written by several threads, each of them doing all three: a
// thread reads the next chunk, answers it and writes its answers once those before them are
// written. Where they are not, it leaves its answers to the thread that writes those, which
// writes every answered chunk that follows too, and goes on to the next chunk. So as many
// threads as processors keep them all busy, with no thread of its own for reading or writing
// to take turns with them, and a thread waits for another only to read, or to keep the chunks
// in flight within the bound. Every line is still answered as soon as it is in, and
// `tail -f log | zorvik-lookup` shows its last line too.
class SharedStream {
 public:
  SharedStream(const AnswerFormatter& formatter, ChunkSource& source, AnswerWriter& writer,
               QueryTextOptions reading, std::size_t most_in_flight)
      : formatter_(formatter),
        source_(source),
        writer_(writer),
        reading_(reading),
        answered_(most_in_flight) {}

  // Reads, answers and writes until the input ends, the output can no longer be written or a
  // thread failed; each thread of the stream runs this.
  void Run() {
    while (std::unique_ptr<Job> job = Take()) {
      if (!source_.Next(*job)) {
        Stop(nullptr);
        return;
      }
      try {
        AnswerChunk(formatter_, job->input, reading_, job->answers);
        Answered(std::move(job));
      } catch (...) {
        // The chunks after this one are never written: the stream ends here.
        Stop(std::current_exception());
        return;
      }
    }
  }

  // What an answering thread threw, if one did.
  [[nodiscard]] std::exception_ptr failure() const { return failure_; }

 private:
  // A job to fill once fewer than the most are in flight, one used before where there is one;
  // nothing once the stream is ending.
  std::unique_ptr<Job> Take() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return in_flight_ < answered_.size() || stopping_; });
    if (stopping_) {
      return nullptr;
    }
    ++in_flight_;
    if (spare_.empty()) {
      return std::make_unique<Job>();
    }
    std::unique_ptr<Job> job = std::move(spare_.back());
    spare_.pop_back();
    job->answers.Clear();
    return job;
  }

  // No more chunks are read.
  void Stop(const std::exception_ptr& failure) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      if (failure && !failure_) {
        failure_ = failure;
      }
    }
    room_.notify_all();
  }

  // Leaves the job's answers to be written, and writes them with those that follow where no
  // other thread is writing. Its number is within the bound of the next to write, so it has a
  // place of its own among the answered.
  void Answered(std::unique_ptr<Job> job) {
    std::unique_lock lock(mutex_);
    answered_[job->number % answered_.size()] = std::move(job);
    if (writing_) {
      return;
    }
    writing_ = true;
    std::array<std::unique_ptr<Job>, kMostWrittenTogether> jobs;
    std::array<const Answers*, kMostWrittenTogether> batches{};
    for (;;) {
      // Every answered chunk from the next on, written together; up to one with messages, so
      // that they come as soon after their lines as ever.
      std::size_t count = 0;
      while (count < jobs.size()) {
        std::unique_ptr<Job>& next = answered_[(next_write_ + count) % answered_.size()];
        if (!next) {
          break;
        }
        jobs[count] = std::move(next);
        batches[count] = &jobs[count]->answers;
        if (!jobs[count++]->answers.not_addresses.empty()) {
          break;
        }
      }
      if (count == 0) {
        break;
      }
      lock.unlock();
      // Only the thread that is writing uses the writer.
      const bool wrote = !write_failed_ && writer_.Write(std::span(batches.data(), count));
      lock.lock();
      next_write_ += count;
      in_flight_ -= count;
      for (std::size_t i = 0; i < count; ++i) {
        spare_.push_back(std::move(jobs[i]));
      }
      if (!wrote) {
        write_failed_ = true;
        stopping_ = true;
      }
      room_.notify_all();
    }
    writing_ = false;
  }

  const AnswerFormatter& formatter_;
  ChunkSource& source_;
  AnswerWriter& writer_;
  QueryTextOptions reading_;

  std::mutex mutex_;  // for all below
  std::condition_variable room_;
  std::vector<std::unique_ptr<Job>> answered_;  // by number, modulo their count
  std::vector<std::unique_ptr<Job>> spare_;     // written, to be used again
  std::size_t in_flight_ = 0;                   // taken and not yet written
  std::uint64_t next_write_ = 0;
  bool writing_ = false;  // a thread is writing answered chunks
  bool write_failed_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// Reads, answers and writes the chunks on `threads` threads, this one among them, in input
// order.
void AnswerOnThreads(const AnswerFormatter& formatter, ChunkSource& source, AnswerWriter& writer,
                     QueryTextOptions reading, unsigned threads) {
  // Bounds the memory: a chunk for each thread to work on and two more, answered while the
  // first in order is still being answered or written.
  SharedStream stream(formatter, source, writer, reading, std::size_t{threads} + 2);
  std::vector<std::thread> others;
  for (unsigned i = 1; i < threads; ++i) {
    try {
      others.emplace_back([&stream] { stream.Run(); });
    } catch (const std::system_error&) {
      break;  // the system has no more threads to give; the ones started do the work
    }
  }
  stream.Run();
  for (std::thread& thread : others) {
    thread.join();
  }
  if (stream.failure()) {
    std::rethrow_exception(stream.failure());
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
                 unsigned threads, StreamChunks chunks) {
  AnswerWriter writer(streams, Tr("line"));
  ChunkReader reader(in, kLongestKept, chunks.size, chunks.first_size);
  const AnswerFormatter formatter(database, streams.format);
  if (threads == 0) {
    threads = std::min(UsableProcessors(), kMostStreamThreads);
  }
  int read_error = 0;
  if (threads == 1) {
    AnswerInTurn(formatter, reader, writer, streams.reading);
    read_error = reader.read_error();
  } else {
#ifdef _WIN32
    const int descriptor = _fileno(in);
#else
    const int descriptor = fileno(in);
#endif
    std::optional<FileChunks> parts;
    if (chunks.regular_files_side_by_side) {
      if (const auto extent = FileChunks::RegularFileExtent(descriptor)) {
        parts.emplace(descriptor, *extent, kLongestKept, chunks.size, chunks.first_size);
      }
    }
    ChunkSource source(reader, parts ? &*parts : nullptr);
    AnswerOnThreads(formatter, source, writer, streams.reading, threads);
    read_error = source.read_error();
    if (parts) {
      parts->Finish();
    }
  }
  if (read_error != 0) {
    std::fprintf(
        streams.err, Tr("zorvik-lookup: cannot read %s: %s\n"),
        streams.file_name.empty() ? Tr("the input") : std::string(streams.file_name).c_str(),
        std::strerror(read_error));
    writer.Status();
    return kUsageOrDataError;
  }
  return writer.Status();
}

}  // namespace zorvik
