#include "cli/lookup_command.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "cli/chunk_reader.hpp"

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

// Answers a batch of inputs together, so that their searches overlap (see AnswerAddresses).
void AnswerBatch(const AnswerFormatter& formatter, std::span<const std::string_view> inputs,
                 Answers& answers) {
  constexpr std::size_t kMost = 64;
  std::array<std::uint32_t, kMost> addresses{};
  std::array<LookupAnswer, kMost> found_answers{};
  std::array<std::optional<AddressTextError>, kMost> errors{};
  const AddressDatabase& database = formatter.database();
  for (std::size_t begin = 0; begin < inputs.size(); begin += kMost) {
    const std::span<const std::string_view> batch =
        inputs.subspan(begin, std::min(kMost, inputs.size() - begin));
    std::size_t found = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const auto address = ParseDottedAddress(batch[i]);
      if (address) {
        addresses[found++] = *address;
        errors[i].reset();
      } else {
        errors[i] = address.error();
      }
    }
    AnswerAddresses(database, std::span(addresses.data(), found),
                    std::span(found_answers.data(), found));
    std::size_t next = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
      ++answers.inputs;
      if (errors[i]) {
        formatter.Append(answers.output, batch[i], Unexpected(*errors[i]));
        answers.not_addresses.push_back({answers.inputs, "not an address (" + Describe(*errors[i]) +
                                                             "): " + std::string(batch[i])});
      } else {
        formatter.Append(answers.output, batch[i], found_answers[next++]);
      }
    }
  }
}

// Every line of a chunk; a line may end in CR LF.
Answers AnswerLines(const AnswerFormatter& formatter, std::string_view chunk) {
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
  AnswerBatch(formatter, lines, answers);
  return answers;
}

// Whether a write failed because the reader of the output went away. The Windows runtime
// reports a closed pipe as EINVAL.
bool IsClosedPipe(int error) {
#ifdef _WIN32
  return error == EPIPE || error == EINVAL;
#else
  return error == EPIPE;
#endif
}

// Writes batches of answers in order, the messages of each after its answers, so that a
// message never splits an answer line and follows the line it is about.
class AnswerWriter {
 public:
  AnswerWriter(LookupStreams streams, std::string_view input_kind)
      : streams_(streams), input_kind_(input_kind) {}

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
      const std::string message = "zorvik-lookup: " + std::string(input_kind_) + " " +
                                  std::to_string(inputs_before_ + input.number) + ": " +
                                  input.message + "\n";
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
      std::fprintf(streams_.err, "zorvik-lookup: cannot write the output: %s\n",
                   std::strerror(write_error_));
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

// One chunk of input on its way through the workers.
struct Job {
  std::string input;
  Answers answers;
  bool done = false;
};

// Threads that answer chunks; the caller hands them out and collects them in its own order.
class Workers {
 public:
  Workers(const AnswerFormatter& formatter, unsigned count) : formatter_(formatter) {
    for (unsigned i = 0; i < count; ++i) {
      threads_.emplace_back([this] { Run(); });
    }
  }
  ~Workers() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Submit(Job& job) {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(&job);
    }
    work_ready_.notify_one();
  }

  void WaitFor(const Job& job) {
    std::unique_lock lock(mutex_);
    job_done_.wait(lock, [&] { return job.done; });
  }

  bool IsDone(const Job& job) {
    const std::lock_guard lock(mutex_);
    return job.done;
  }

 private:
  void Run() {
    for (;;) {
      Job* job = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) {
          return;
        }
        job = queue_.front();
        queue_.pop_front();
      }
      Answers answers = AnswerLines(formatter_, job->input);
      {
        const std::lock_guard lock(mutex_);
        job->answers = std::move(answers);
        job->done = true;
      }
      job_done_.notify_all();
    }
  }

  const AnswerFormatter& formatter_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::deque<Job*> queue_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

unsigned WorkerCount(unsigned requested) {
  if (requested != 0) {
    return requested;
  }
  return std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
}

}  // namespace

int LookUpArguments(const AddressDatabase& database, const std::vector<std::string>& addresses,
                    LookupStreams streams) {
  const AnswerFormatter formatter(database, streams.format);
  const std::vector<std::string_view> inputs(addresses.begin(), addresses.end());
  Answers answers;
  AnswerBatch(formatter, inputs, answers);
  AnswerWriter writer(streams, "argument");
  writer.Write(answers);
  return writer.Status();
}

int LookUpStream(const AddressDatabase& database, std::FILE* in, LookupStreams streams,
                 unsigned threads) {
  const unsigned worker_count = WorkerCount(threads);
  const std::size_t most_in_flight = 2 * std::size_t{worker_count} + 1;  // bounds the memory
  AnswerWriter writer(streams, "line");
  ChunkReader reader(in);
  std::deque<std::unique_ptr<Job>> in_flight;  // in input order
  bool writable = true;
  const AnswerFormatter formatter(database, streams.format);
  {
    Workers workers(formatter, worker_count);
    const auto write_finished = [&](bool wait_for_first) {
      while (!in_flight.empty() && writable) {
        Job& first = *in_flight.front();
        if (wait_for_first) {
          workers.WaitFor(first);
          wait_for_first = false;
        } else if (!workers.IsDone(first)) {
          return;
        }
        writable = writer.Write(first.answers);
        in_flight.pop_front();
      }
    };
    for (;;) {
      auto job = std::make_unique<Job>();
      if (!writable || !reader.Next(job->input)) {
        break;
      }
      workers.Submit(*job);
      in_flight.push_back(std::move(job));
      write_finished(in_flight.size() >= most_in_flight);
    }
    while (!in_flight.empty() && writable) {
      write_finished(true);
    }
    // Leaving this block waits for jobs still running before their inputs are freed.
    for (auto& job : in_flight) {
      workers.WaitFor(*job);
    }
  }
  if (reader.read_error() != 0) {
    std::fprintf(streams.err, "zorvik-lookup: cannot read the input: %s\n",
                 std::strerror(reader.read_error()));
    writer.Status();
    return kUsageOrDataError;
  }
  return writer.Status();
}

}  // namespace zorvik
