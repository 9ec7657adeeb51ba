#include "cli/lookup_command.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/translation.hpp"
#include "base/worker_threads.hpp"
#include "cli/answer_output.hpp"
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
      : streams_(streams),
        output_(streams.out),
        input_kind_(input_kind),
        inputs_before_(inputs_before) {}

  // False once the output can no longer be written.
  bool Write(const Answers& answers) {
    if (failed_) {
      return false;
    }
    if (!output_.Write(answers.output)) {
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
  AnswerOutput output_;
  std::string_view input_kind_;
  std::size_t inputs_before_ = 0;
  bool any_not_address_ = false;
  bool failed_ = false;
  int write_error_ = 0;
};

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

// The chunks between the thread that reads them and the one that writes their answers.
class JobQueue {
 public:
  explicit JobQueue(std::size_t most_in_flight) : most_in_flight_(most_in_flight) {}

  // A job to fill, once fewer than the most are in flight: one used before where there is
  // one. Nothing once the answers can no longer be written.
  std::unique_ptr<Job> Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return in_flight_.size() < most_in_flight_ || !writable_; });
    if (!writable_) {
      return nullptr;
    }
    if (spare_.empty()) {
      return std::make_unique<Job>();
    }
    std::unique_ptr<Job> job = std::move(spare_.back());
    spare_.pop_back();
    job->answers.Clear();
    return job;
  }

  // Puts a job whose answering has started behind the others.
  void Push(std::unique_ptr<Job> job) {
    {
      const std::lock_guard lock(mutex_);
      in_flight_.push_back(std::move(job));
    }
    changed_.notify_all();
  }

  // No more jobs will come.
  void Close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
  }

  // The first job in input order, once there is one; nothing once the queue is closed and
  // empty. It stays first until Done.
  Job* First() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !in_flight_.empty() || closed_; });
    return in_flight_.empty() ? nullptr : in_flight_.front().get();
  }

  // The first job is written, or could not be: then no more are taken.
  void Done(bool written) {
    {
      const std::lock_guard lock(mutex_);
      spare_.push_back(std::move(in_flight_.front()));
      in_flight_.pop_front();
      writable_ = writable_ && written;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Job>> in_flight_;  // in input order
  std::vector<std::unique_ptr<Job>> spare_;     // written, to be used again
  std::size_t most_in_flight_;
  bool closed_ = false;
  bool writable_ = true;
};

// Writes each job's answers as soon as they and those before them are in, on a thread of its
// own: writing is the longest part of the stream where several processors answer, and it goes
// on while the next chunks are read. So every line is answered as soon as it is in, and
// `tail -f log | zorvik-lookup` shows its last line too. What an answering task threw is
// thrown again by Join.
class WritingThread {
 public:
  WritingThread(JobQueue& jobs, AnswerWriter& writer)
      : jobs_(jobs), thread_([this, &writer] { Run(writer); }) {}
  ~WritingThread() {
    if (thread_.joinable()) {
      jobs_.Close();
      thread_.join();
    }
  }
  WritingThread(const WritingThread&) = delete;
  WritingThread& operator=(const WritingThread&) = delete;

  // Waits until every job is written, once the queue is closed.
  void Join() {
    jobs_.Close();
    thread_.join();
    if (failure_) {
      std::rethrow_exception(failure_);
    }
  }

 private:
  void Run(AnswerWriter& writer) {
    while (Job* job = jobs_.First()) {
      bool written = false;
      try {
        job->answered.get();
        written = writer.Write(job->answers);
      } catch (...) {
        failure_ = std::current_exception();
      }
      jobs_.Done(written);
      if (!written) {
        return;
      }
    }
  }

  JobQueue& jobs_;
  std::exception_ptr failure_;
  std::thread thread_;
};

// Answers chunks on `threads` workers, several chunks in flight, and writes them in input
// order.
void AnswerOnWorkers(const AnswerFormatter& formatter, ChunkReader& reader, AnswerWriter& writer,
                     QueryTextOptions reading, unsigned threads) {
  // Declared in this order so that leaving, by an exception too, first ends the writing, then
  // waits for the tasks still running, and only then frees the jobs.
  // Bounds the memory: enough to keep every worker busy while the first job waits to be
  // written.
  JobQueue jobs(std::size_t{threads} + 2);
  WorkerThreads workers(threads);
  WritingThread writing(jobs, writer);
  while (std::unique_ptr<Job> job = jobs.Take()) {
    const std::optional<std::string_view> input = reader.Next(job->storage);
    if (!input) {
      break;
    }
    job->input = *input;
    job->answered = workers.Submit([&formatter, &work = *job, reading] {
      AnswerChunk(formatter, work.input, reading, work.answers);
    });
    jobs.Push(std::move(job));
  }
  writing.Join();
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
