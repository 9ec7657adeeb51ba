// Starts the real program on the xcb platform (under xvfb-run), from a copy of it placed beside
// a small data folder, and checks what a user would see first: the window with its caption,
// and a clean exit once it is closed. Without a data folder it must show only the error box
// and end with a failure status. Takes the path of the program as its one argument.

#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_folder.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::string_view kCaption = "Zorvik - IPアドレスから国名を調べるツール";
constexpr std::string_view kErrorTitle = "エラー";
// Holds for each wait separately: a program that shows nothing may take 30 seconds for the window
// and up to 30 more for its exit.
constexpr auto kPatience = std::chrono::seconds(30);

// xcb_connect returns an object even when connecting failed, and that one has to be released with
// xcb_disconnect as well.
struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// XCB hands out replies allocated with malloc, which the caller must free. A failed request gives
// null, which stays an empty pointer that callers test for.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply) {
  return {reply, &std::free};
}

// Looks at the X server as an outside client would: it finds windows by title, measures them and
// asks them to close. Each query waits for its reply, and a window that vanishes between two
// queries counts as not found.
class Display {
 public:
  explicit Display(Connection connection)
      : connection_(std::move(connection)),
        root_(xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root),
        net_wm_name_(Atom("_NET_WM_NAME")),
        utf8_string_(Atom("UTF8_STRING")),
        wm_protocols_(Atom("WM_PROTOCOLS")),
        wm_delete_window_(Atom("WM_DELETE_WINDOW")) {}

  // A mapped window whose title is `title`, if there is one now.
  std::optional<xcb_window_t> FindViewable(std::string_view title) {
    return FindUnder(root_, title);
  }

  // Looks every 50 ms, since the program needs time to start. Nullopt means that the title did not
  // appear within kPatience.
  std::optional<xcb_window_t> WaitForViewable(std::string_view title) {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      if (auto window = FindViewable(title)) {
        return window;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

  // The size without border or window manager frame; 0 by 0 when the window is already gone.
  std::pair<int, int> SizeOf(xcb_window_t window) {
    auto reply = Owned(xcb_get_geometry_reply(
        connection_.get(), xcb_get_geometry(connection_.get(), window), nullptr));
    return reply ? std::pair<int, int>{reply->width, reply->height} : std::pair<int, int>{};
  }

  // Asks the window to close, as a window manager's close button does.
  void RequestClose(xcb_window_t window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = wm_protocols_;
    // The protocol's atom goes first and the time second; the zeroed event leaves the other data
    // fields at 0.
    event.data.data32[0] = wm_delete_window_;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, here the program under test.
    xcb_send_event(connection_.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // XCB buffers requests, and nothing after this one waits for a reply. Without the flush the
    // message could stay here while WaitForExit runs out of time.
    xcb_flush(connection_.get());
  }

 private:
  // The 0 asks the server to create the name if no client has used it yet, so the order in which
  // the programs start does not matter.
  xcb_atom_t Atom(const char* name) {
    auto reply = Owned(xcb_intern_atom_reply(
        connection_.get(),
        xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  // The length of 1024 counts units of four bytes, so up to 4096 bytes are read. A missing
  // property, or one of another type, gives an empty title. The value has no terminating null, so
  // its length is passed along.
  std::string TitleOf(xcb_window_t window) {
    auto reply = Owned(xcb_get_property_reply(
        connection_.get(),
        xcb_get_property(connection_.get(), 0, window, net_wm_name_, utf8_string_, 0, 1024),
        nullptr));
    if (!reply) {
      return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }

  // Viewable means that the window and all its ancestors are mapped; a mapped window inside a
  // hidden parent does not count.
  bool IsViewable(xcb_window_t window) {
    auto reply = Owned(xcb_get_window_attributes_reply(
        connection_.get(), xcb_get_window_attributes(connection_.get(), window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // Searches depth first through the whole tree, because a window manager may put the program's
  // window inside a frame of its own. A window with the right title that is not viewable is passed
  // over, but its children are still searched.
  std::optional<xcb_window_t> FindUnder(xcb_window_t parent, std::string_view title) {
    auto tree = Owned(xcb_query_tree_reply(connection_.get(),
                                           xcb_query_tree(connection_.get(), parent), nullptr));
    if (!tree) {
      return std::nullopt;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
      if (TitleOf(children[i]) == title && IsViewable(children[i])) {
        return children[i];
      }
      if (auto found = FindUnder(children[i], title)) {
        return found;
      }
    }
    return std::nullopt;
  }

  Connection connection_;
  xcb_window_t root_;
  xcb_atom_t net_wm_name_;
  xcb_atom_t utf8_string_;
  xcb_atom_t wm_protocols_;
  xcb_atom_t wm_delete_window_;
};

pid_t Start(const fs::path& program) {
  const pid_t child = fork();
  if (child == 0) {
    // Set in the child only, so the test's own environment stays as it was.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed. _exit skips the copied stdio buffers, which would otherwise
    // be written out twice.
    _exit(127);
  }
  return child;
}

// The exit status, or nullopt when the program did not end normally in time (then it is killed).
std::optional<int> WaitForExit(pid_t child) {
  const auto deadline = Clock::now() + kPatience;
  int status = 0;
  while (Clock::now() < deadline) {
    // With WNOHANG the call returns 0 while the child still runs.
    if (waitpid(child, &status, WNOHANG) == child) {
      // A child ended by a signal has no exit status, so it gives nullopt just as a timeout does.
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, SIGKILL);
  // Collects the killed child so that no zombie stays; it may block, since SIGKILL cannot be
  // ignored.
  waitpid(child, &status, 0);
  return std::nullopt;
}

int failures = 0;

// Counts a failure and goes on, so that the caller still gets to end its child process; main turns
// the count into the exit status.
void Check(bool condition, const char* what) {
  std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
  if (!condition) {
    ++failures;
  }
}

// A copy of the program in a folder of its own, since it reads the data folder beside itself.
struct PlacedProgram {
  zorvik::testing::TestFolder folder;
  fs::path path;
};

void Place(PlacedProgram& placed, const fs::path& program) {
  placed.path = placed.folder.path() / program.filename();
  fs::copy_file(program, placed.path);
}

void WindowOpensAndClosesCleanly(Display& display, const fs::path& program) {
  PlacedProgram placed;
  Place(placed, program);
  zorvik::testing::TestFolder data;
  zorvik::testing::WriteDataFolder(data, {});
  // The link has to be there before the program starts, since it looks for its data beside itself.
  fs::create_directory_symlink(data.path(), placed.folder.path() / "data");

  const pid_t child = Start(placed.path);
  const auto window = display.WaitForViewable(kCaption);
  Check(window.has_value(), "the window appears with its caption");
  if (window) {
    const auto [width, height] = display.SizeOf(*window);
    Check(width == 312 && height == 148, "the window is 312 by 148");
    display.RequestClose(*window);
  } else {
    // Ends a program that showed no window, so that WaitForExit need not use up its whole time.
    kill(child, SIGTERM);
  }
  const auto status = WaitForExit(child);
  // An empty optional is not equal to 0, so a killed or signalled program fails this check.
  Check(status == 0, "closing the window ends the program with status 0");
}

void MissingDataShowsOnlyTheErrorBox(Display& display, const fs::path& program) {
  PlacedProgram placed;
  Place(placed, program);

  const pid_t child = Start(placed.path);
  const auto box = display.WaitForViewable(kErrorTitle);
  Check(box.has_value(), "without a data folder an error box appears");
  // Looked for once, while the error box is still open.
  Check(!display.FindViewable(kCaption).has_value(), "the window is not shown");
  if (box) {
    display.RequestClose(*box);
  } else {
    kill(child, SIGTERM);
  }
  const auto status = WaitForExit(child);
  // has_value() is needed because an empty optional also differs from 0, and a program that had to
  // be killed would pass.
  Check(status.has_value() && *status != 0, "the program then ends with a failure status");
}

}  // namespace

// Returns 0 when all checks passed, 1 when one failed and 2 when the checks could not be run.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PROGRAM\n", argv[0]);
    return 2;
  }
  const fs::path program = fs::absolute(argv[1]);
  int screen = 0;
  Connection connection(xcb_connect(nullptr, &screen));
  if (xcb_connection_has_error(connection.get()) != 0) {
    std::fprintf(stderr, "cannot connect to the X server; run this under xvfb-run\n");
    return 2;
  }
  Display display(std::move(connection));
  WindowOpensAndClosesCleanly(display, program);
  MissingDataShowsOnlyTheErrorBox(display, program);
  return failures == 0 ? 0 : 1;
}
