// Start-up times: from process start to the first paint of the main window under Xvfb,
// next to a minimal Qt Widgets program showing a dialog with the same controls and texts;
// and "gatewright /h" on a terminal (no display) next to "openssl version". Runs each
// program in turns and prints the least time of each (other work on the machine only ever
// adds time) and their ratio.
//
// Usage: window_start_bench GATEWRIGHT MINIMAL_DIALOG [ROUNDS]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts arguments[0] by its path (posix_spawn does no PATH search) with exactly the given
// environment and nothing inherited. Standard input optionally comes from inputFile, standard
// output optionally goes onto outputFd, and standard error always goes to /dev/null. Returns -1
// when spawning fails. argv and envp point into the caller's strings, which outlive the call.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const char* inputFile = nullptr, int outputFd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFile != nullptr) posix_spawn_file_actions_addopen(&actions, 0, inputFile, O_RDONLY, 0);
  // The child gets outputFd as its standard output; the caller still holds its own descriptor and
  // must close it.
  if (outputFd >= 0) posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, so any nonzero result becomes -1
  // and callers test pid alone.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// values must not be empty; main keeps rounds at 1 or more.
double Least(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// An X server of its own for the benchmark.
class Server {
 public:
  // Xvfb picks a free display and, with -displayfd 1, writes its number to standard output, which
  // is the pipe's write end.
  Server() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::exit(1);
    pid_ = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                  "1280x1024x24"},
                 {}, nullptr, pipeFds[1]);
    // Closing this copy of the write end lets read see end-of-file if Xvfb exits without writing,
    // instead of blocking forever.
    close(pipeFds[1]);
    char number[16] = {};
    // At most 15 bytes are read, so number stays NUL-terminated; atoi stops at the newline.
    // Example: "1\n" gives display ":1". The blocking read also means the server is up before
    // xcb_connect.
    const ssize_t got = read(pipeFds[0], number, sizeof number - 1);
    close(pipeFds[0]);
    if (pid_ < 0 || got <= 0) {
      std::fprintf(stderr, "window_start_bench: Xvfb did not start\n");
      std::exit(1);
    }
    display_ = std::string(":") + std::to_string(std::atoi(number));
    connection_ = xcb_connect(display_.c_str(), nullptr);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // With substructure notify on the root, every top-level window's MapNotify reaches this
    // connection, which TimeToFirstPaint waits on.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~Server() {
    xcb_disconnect(connection_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& Display() const { return display_; }

  // Milliseconds from the start of `arguments` until its first top-level window is mapped
  // and a pixel in its middle has been painted (anything but the black of a new window).
  double TimeToFirstPaint(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    // The clock starts before the spawn, so the time includes process creation.
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(arguments, environment);
    xcb_window_t window = 0;
    while (window == 0) {
      xcb_generic_event_t* event = xcb_wait_for_event(connection_);
      if (event == nullptr) std::exit(1);
      // Masking with 0x7F clears the bit that marks events sent by another client, so those count
      // as map events too.
      if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
      }
      std::free(event);
    }
    // Geometry is read again on each turn because the window may be resized after mapping. A
    // failed geometry request samples pixel (0,0). A failed image request, for example while the
    // window is not yet viewable, counts as unpainted. Polling every 200 µs adds at most about
    // that to the time.
    for (;;) {
      xcb_get_geometry_reply_t* geometry =
          xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
      const int x = geometry != nullptr ? geometry->width / 2 : 0;
      const int y = geometry != nullptr ? geometry->height / 2 : 0;
      std::free(geometry);
      xcb_get_image_reply_t* image = xcb_get_image_reply(
          connection_,
          xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u),
          nullptr);
      bool painted = false;
      if (image != nullptr) {
        const std::uint8_t* data = xcb_get_image_data(image);
        for (int i = 0; i < xcb_get_image_data_length(image); ++i) painted |= data[i] != 0;
        std::free(image);
      }
      if (painted) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The time is taken before the kill, so shutting the program down is not counted.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // Forget the unmapping and destruction of the window that just went.
    DropPendingEvents();
    return ms;
  }

 private:
  // Events and replies arrive in order, so once the input-focus round trip has returned, every
  // event the server produced before it is already queued. Polling then empties the queue, and
  // nothing from the last program is left over for the next measurement.
  void DropPendingEvents() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

  pid_t pid_ = -1;
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

// Standard input and output both go to /dev/null, so the program cannot wait on the terminal and
// printing speed does not count. The parent's descriptor is closed right after the spawn; the
// child keeps its own duplicate.
double TimeToExit(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
  const Clock::time_point start = Clock::now();
  const int null = open("/dev/null", O_WRONLY);
  const pid_t pid = Spawn(arguments, environment, "/dev/null", null);
  close(null);
  waitpid(pid, nullptr, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The ratio is ours over theirs, so above 1 means slower. For example, 120 ms against 100 ms
// prints 1.20, exactly the 1.2 target. The target is only printed, and the exit status does not
// depend on it.
void Report(const char* what, const std::vector<double>& ours, const char* otherName,
            const std::vector<double>& other, double target) {
  const double a = Least(ours);
  const double b = Least(other);
  std::printf("%-34s %8.1f ms   %-22s %8.1f ms   ratio %.2f (target at most %.1f)\n", what, a,
              otherName, b, a / b, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_start_bench GATEWRIGHT MINIMAL_DIALOG [ROUNDS]\n");
    return 2;
  }
  const std::string gatewright = argv[1];
  const std::string minimal = argv[2];
  // A missing, zero, negative or non-numeric third argument gives 15 rounds.
  const int rounds = argc > 3 && std::atoi(argv[3]) > 0 ? std::atoi(argv[3]) : 15;

  // An empty machine: no registry, no agent, no settings.
  char rootTemplate[] = "/tmp/window_start_bench.XXXXXX";
  const std::string root = mkdtemp(rootTemplate);
  // PATH is the only variable passed on from this process; it is empty when unset.
  const std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "");

  // Xvfb runs from here until main returns, when the destructor stops it.
  Server server;
  const std::vector<std::string> windowEnvironment{"DISPLAY=" + server.Display(),
                                                   "GATEWRIGHT_SYSROOT=" + root,
                                                   "XDG_RUNTIME_DIR=" + root, path};
  std::vector<double> window, dialog, usage, openssl;
  // The two programs take turns each round, so a busy spell on the machine slows both alike.
  for (int i = 0; i < rounds; ++i) {
    window.push_back(server.TimeToFirstPaint({gatewright}, windowEnvironment));
    dialog.push_back(server.TimeToFirstPaint({minimal}, windowEnvironment));
  }
  // Without DISPLAY in this environment, the programs have no display to connect to.
  const std::vector<std::string> terminal{"GATEWRIGHT_SYSROOT=" + root, path};
  for (int i = 0; i < rounds * 4; ++i) {
    usage.push_back(TimeToExit({gatewright, "/h"}, terminal));
    openssl.push_back(TimeToExit({"/usr/bin/openssl", "version"}, terminal));
  }
  std::printf("least of %d rounds\n", rounds);
  Report("gatewright window, first paint", window, "minimal dialog", dialog, 1.2);
  Report("gatewright /h, no display", usage, "openssl version", openssl, 2.0);
  std::filesystem::remove_all(root);
  return 0;
}
