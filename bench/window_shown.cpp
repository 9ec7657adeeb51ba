// Starts the window program and times until the X server maps its main window: a top-level
// window whose title is the window's caption. Run under a bare X server (Xvfb), with DISPLAY
// set, so that no window manager reparents the window or delays its mapping:
//
//   zorvik_window_shown RUNS PROGRAM...
//
// Several programs are started in turns, one start of each in every run, so that all of them
// meet the machine in the same state. Prints each start's time and then, for each program, the
// median and the best, in milliseconds, with the number of processors the starts could use (set
// them with taskset, which the programs inherit).
#include <sched.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/frm_vorn_layout.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(10);

std::string Utf8Of(std::u16string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t point = text[i];
    if (point >= 0xD800 && point < 0xDC00 && i + 1 < text.size()) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (point < 0x80) {
      bytes += static_cast<char>(point);
    } else if (point < 0x800) {
      bytes += static_cast<char>(0xC0 | (point >> 6));
      bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      bytes += static_cast<char>(0xE0 | (point >> 12));
      bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (point >> 18));
      bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return bytes;
}

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }  // NOLINT(cppcoreguidelines-no-malloc)
};
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t AtomNamed(xcb_connection_t* connection, std::string_view name) {
  const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string TextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr));
  if (!reply) {
    return {};
  }
  return {static_cast<const char*>(xcb_get_property_value(reply.get())),
          static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

struct Display {
  xcb_connection_t* connection;
  xcb_window_t root;
  xcb_atom_t net_wm_name;
};

// Whether `window` is titled `caption`, by the UTF-8 title or the plain one.
bool HasCaption(const Display& display, xcb_window_t window, const std::string& caption) {
  return TextProperty(display.connection, window, display.net_wm_name) == caption ||
         TextProperty(display.connection, window, XCB_ATOM_WM_NAME) == caption;
}

// One start of the program: the time from just before it is spawned until its main window is
// mapped, or none when it does not appear within kPatience. The program is ended either way.
std::optional<double> TimeOneStart(const Display& display, char* program,
                                   const std::string& caption) {
  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  std::array<char*, 2> arguments{program, nullptr};
  if (posix_spawn(&child, program, nullptr, nullptr, arguments.data(), environ) != 0) {
    std::fprintf(stderr, "zorvik_window_shown: cannot start %s\n", program);
    return std::nullopt;
  }
  std::optional<double> shown;
  const int descriptor = xcb_get_file_descriptor(display.connection);
  while (!shown && Clock::now() - start < kPatience) {
    std::unique_ptr<xcb_generic_event_t, FreeReply> event(xcb_poll_for_event(display.connection));
    if (!event) {
      if (xcb_connection_has_error(display.connection) != 0) {
        break;
      }
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(descriptor, &readable);
      timeval wait{0, 10000};
      select(descriptor + 1, &readable, nullptr, nullptr, &wait);
      continue;
    }
    if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY) {
      continue;
    }
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
    if (map->event == display.root && map->override_redirect == 0 &&
        HasCaption(display, map->window, caption)) {
      shown = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
  }
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zorvik_window_shown RUNS PROGRAM...\n");
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  int screen_number = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "zorvik_window_shown: cannot reach the X server of DISPLAY\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number; ++i) {
    xcb_screen_next(&screens);
  }
  const Display display{connection, screens.data->root, AtomNamed(connection, "_NET_WM_NAME")};
  // Top-level windows are the root's children: their mapping is reported to whoever selects
  // the root's substructure.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, display.root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection);

  const std::string caption = Utf8Of(zorvik::kFrmVornCaption);
  const std::span<char*> programs(argv + 2, static_cast<std::size_t>(argc - 2));
  std::vector<std::vector<double>> times(programs.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t program = 0; program < programs.size(); ++program) {
      const auto shown = TimeOneStart(display, programs[program], caption);
      if (!shown) {
        std::fprintf(stderr, "zorvik_window_shown: no window titled %s appeared from %s\n",
                     caption.c_str(), programs[program]);
        xcb_disconnect(connection);
        return 1;
      }
      std::printf("run %d, %s: %.1f ms\n", run + 1, programs[program], *shown);
      times[program].push_back(*shown);
    }
  }
  xcb_disconnect(connection);
  cpu_set_t processors;
  const int processor_count =
      sched_getaffinity(0, sizeof(processors), &processors) == 0 ? CPU_COUNT(&processors) : 0;
  for (std::size_t program = 0; program < programs.size(); ++program) {
    std::vector<double>& own = times[program];
    std::sort(own.begin(), own.end());
    std::printf("window mapped: median %.1f ms, best %.1f ms, on %d processors: %s\n",
                own[own.size() / 2], own.front(), processor_count, programs[program]);
  }
  return 0;
}
