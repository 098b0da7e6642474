// The gatewright-relay program itself: its command line, readiness report, log and stop.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "http/core_services.h"
#include "relay_fixture.h"

// Passed to posix_spawn so that the relay runs with the test program's own environment.
extern char** environ;

namespace gw::relay {

namespace {

// Reads a pipe to its end, or until a line is complete when stopAtLine is set.
std::string ReadPipe(int fd, bool stopAtLine) {
  // Reads one byte at a time so that, with stopAtLine, nothing past the newline is taken out of
  // the pipe. Each byte waits at most kGuardMs, so a silent relay ends the read with what came so
  // far. The read also ends once read gives 0, which happens after every write end is closed.
  std::string text;
  char c;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, kGuardMs) > 0 && read(fd, &c, 1) == 1) {
    text += c;
    if (stopAtLine && c == '\n') break;
  }
  return text;
}

class RelayProcess {
 public:
  explicit RelayProcess(const std::vector<std::string>& arguments) {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // Both pipes are close-on-exec. adddup2 copies the write ends onto the child's descriptors 1
    // and 2, and dup2 clears that flag on the copies, so only stdout and stderr reach the relay.
    // When a pipe cannot be made, nothing is spawned and pid_ stays -1.
    if (pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
      // argv points into the argument strings, which outlive posix_spawn; argv[0] is the program
      // path RELAY_PROGRAM.
      std::vector<char*> argv{const_cast<char*>(RELAY_PROGRAM)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      if (posix_spawn(&pid_, RELAY_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) {
        // pid_ is left at -1 on failure, so Started() is false and neither the destructor nor
        // Finish signals a stray process id.
        pid_ = -1;
      }
      posix_spawn_file_actions_destroy(&actions);
    }
    // Only the reading ends stay: the relay's exit then ends every read.
    for (int writeEnd : {out[1], err[1]}) {
      if (writeEnd >= 0) close(writeEnd);
    }
    out_ = out[0];
    err_ = err[0];
  }
  ~RelayProcess() {
    // Reached with a live relay only when Finish was not called, for instance after a failed
    // ASSERT. Killing and reaping it here leaves no process or zombie behind.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  bool Started() const { return pid_ > 0; }
  std::string FirstLine() { return ReadPipe(out_, true); }
  std::string Output() { return ReadPipe(out_, false); }
  std::string Errors() { return ReadPipe(err_, false); }
  // Sends the signal (0: none) and gives the exit code; -1 when it did not exit normally,
  // -2 when it did not exit at all (it is then killed).
  int Finish(int signal) {
    if (signal != 0) kill(pid_, signal);
    // A pidfd becomes readable when the process exits, which lets the wait be bounded by kGuardMs;
    // waitpid alone has no timeout. If pidfd_open fails, ended is false and the relay is killed,
    // giving -2.
    int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    pollfd p{exited, POLLIN, 0};
    const bool ended = exited >= 0 && poll(&p, 1, kGuardMs) == 1;
    if (exited >= 0) close(exited);
    if (!ended) kill(pid_, SIGKILL);
    int status = 0;
    // Reaps in every case, also after SIGKILL. For example, exit(2) gives 2, and death by a signal
    // gives -1.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (!ended) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

std::string TestRequest(std::string_view extraHeaders) {
  // Absolute-form target, as sent through a proxy, asking for a 12-character result.
  return SoapRequest(std::string("http://core.example.test") + http::kTestServicePath, "CVTest",
                     CvTestEnvelope("12"), extraHeaders);
}

TEST(RelayProgram, ReportsReadinessServesAndStopsCleanly) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string extraHeaders;
    int stopSignal;
    const char* statusLine;
  };
  // With bad-status:601 the reason stays "OK" though the code changes. In the last case the
  // per-request header "none" overrides the command-line server-error.
  const Case cases[] = {
      {"plain, SIGTERM", {}, "", SIGTERM, "HTTP/1.1 200 OK"},
      {"plain, SIGINT", {}, "", SIGINT, "HTTP/1.1 200 OK"},
      {"misbehaving", {"--misbehave", "bad-status:601"}, "", SIGTERM, "HTTP/1.1 601 OK"},
      {"misbehaving, header overrides",
       {"--misbehave=server-error"},
       "X-Standin-Misbehave: none\r\n",
       SIGTERM,
       "HTTP/1.1 200 OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string readyFile = folder.Path() + "/ready";
    // Port 0 lets the system choose. The relay reports the address it got, with its newline, as
    // the first stdout line and in the ready file, and both must match byte for byte.
    std::vector<std::string> arguments{
        "--listen", "127.0.0.1:0", "--ca-dir", folder.Path() + "/ca", "--ready-file", readyFile};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    RelayProcess relay(arguments);
    ASSERT_TRUE(relay.Started());
    std::string line = relay.FirstLine();
    ASSERT_TRUE(line.starts_with("127.0.0.1:") && line.ends_with("\n")) << line;
    EXPECT_EQ(ReadFileText(readyFile), line);

    // Drops the trailing newline to leave host:port.
    const std::string address = line.substr(0, line.size() - 1);
    RawClient client(address);
    ASSERT_TRUE(client.Send(TestRequest(c.extraHeaders)));
    std::optional<WireAnswer> answer = client.ReadAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusLine, c.statusLine);
    std::optional<std::string> result = ResultText(answer->body, "CVTestResult");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), 12u);

    // The kept-open connection must not hold the stop up.
    EXPECT_EQ(relay.Finish(c.stopSignal), 0);
    // Read after Finish, so the pipe is at its end and this is all of stderr.
    const std::string errors = relay.Errors();
    EXPECT_NE(errors.find("\nPOST http://core.example.test" + std::string(http::kTestServicePath) +
                          " HTTP/1.1\n"),
              std::string::npos)
        << errors;
    EXPECT_TRUE(errors.ends_with("stopped\n")) << errors;
    EXPECT_TRUE(std::ifstream(folder.Path() + "/ca/ca.crt").good());
  }
}

TEST(RelayProgram, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* stderrHas;
  };
  // Exit code 2 is for unknown options, a missing value or a refused value; exit code 1 is for a
  // --listen value that is no usable host:port, such as one with no port, a port over 65535 or a
  // port that is not all digits.
  const Case cases[] = {
      {{"--bogus", "1"}, 2, "usage:"},
      {{"--listen"}, 2, "needs a value"},
      {{"--misbehave", "sometimes"}, 2, "usage:"},
      {{"--delivery-delay-ms", "-1"}, 2, "usage:"},
      {{"--idle-timeout-ms", "0"}, 2, "usage:"},
      {{"--broker-host", "a\nb"}, 2, "usage:"},
      {{"--issue", "stale"}, 2, "usage:"},
      {{"--valid-days", "0"}, 2, "usage:"},
      {{"--valid-days", "3651"}, 2, "usage:"},
      {{"--listen", "127.0.0.1"}, 1, "host:port"},
      {{"--listen", "127.0.0.1:99999"}, 1, "host:port"},
      {{"--listen", "127.0.0.1:8o"}, 1, "host:port"},
  };
  for (const Case& c : cases) {
    // With a single argument, front and back are the same.
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    RelayProcess relay(c.arguments);
    ASSERT_TRUE(relay.Started());
    // Signal 0 sends nothing and only waits for the relay to exit by itself.
    EXPECT_EQ(relay.Finish(0), c.exitCode);
    EXPECT_EQ(relay.Output(), "");
    EXPECT_NE(relay.Errors().find(c.stderrHas), std::string::npos);
  }
}

TEST(RelayProgram, HelpPrintsTheUsage) {
  RelayProcess relay({"--help"});
  ASSERT_TRUE(relay.Started());
  EXPECT_EQ(relay.Finish(0), 0);
  const std::string usage = relay.Output();
  EXPECT_TRUE(usage.starts_with("usage: gatewright-relay")) << usage;
  // The usage goes to stdout and names the "silent" misbehaviour.
  EXPECT_NE(usage.find("silent"), std::string::npos);
}

}  // namespace

}  // namespace gw::relay
