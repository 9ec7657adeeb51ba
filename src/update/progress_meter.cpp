/*
 * Formats a transfer's byte counts and redraws them on one terminal line. Show drops calls that
 * change nothing or come too soon, and a change of file name makes it call Finish, so that the new
 * file gets a line of its own.
 */
#include "update/progress_meter.hpp"

#include "base/translation.hpp"

namespace zorvik {

std::string WithThousands(std::uint64_t number) {
  std::string digits = std::to_string(number);
  // Works from the right, so that an insertion does not shift the places still to come: 1234567
  // takes a comma at 4, then at 1, and the loop ends.
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, ',');
  }
  return digits;
}

void ProgressMeter::Show(std::string_view file, std::uint64_t received, std::uint64_t total) {
  if (out_ == nullptr) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // A complete count is let past the time limit below, so that the line can end on 100%; a total
  // of 0 means the size is unknown.
  const bool complete = total != 0 && received >= total;
  if (file != file_) {
    Finish();
    file_ = file;
  } else if (received == last_received_ ||
             (!complete && now - last_shown_ < std::chrono::milliseconds(100))) {
    return;  // a terminal needs no more than ten updates a second
  }
  last_shown_ = now;
  last_received_ = received;
  const std::string line =
      total != 0 ? FormatText(Tr("%s: %s of %s bytes (%d%%)"), file_.c_str(),
                              WithThousands(received).c_str(), WithThousands(total).c_str(),
                              static_cast<int>(received >= total ? 100 : received * 100 / total))
                 : FormatText(Tr("%s: %s bytes"), file_.c_str(), WithThousands(received).c_str());
  // The counts only grow, so each line covers the one before it.
  shown_ = true;
  std::fprintf(out_, "\r%s", line.c_str());
  std::fflush(out_);
}

void ProgressMeter::Finish() {
  if (out_ != nullptr && shown_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  shown_ = false;
  file_.clear();
}

}  // namespace zorvik
