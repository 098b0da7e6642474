/*
 * Tests SpawnCaptured, which runs a command given as program path plus arguments, with empty
 * input, appends the program's standard output and errors to a string and reports whether the
 * program started. Each test writes real shell scripts into a FakeMachine and runs them as child
 * processes, and SystemCallOverride fakes failing pipe2 and posix_spawn calls.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/unix/system_calls.h"
#include "support/fake_machine.h"

namespace platform {
namespace {

// Generous: a finished program ends the wait at once, so it is never waited out.
constexpr unsigned kLongWait = 60000;

class ProcessTest : public ::testing::Test {
 protected:
  // An executable shell script in the fake machine; its full path.
  std::string Script(const char* name, const std::string& body) {
    // The shebang line plus mode 0755 make the file runnable by its full path.
    machine_.WriteFile(name, "#!/bin/sh\n" + body);
    const std::string path = machine_.Path(name);
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
  }
  test_support::FakeMachine machine_;
};

TEST_F(ProcessTest, CapturesOutputAndErrorsAndPassesArgumentsAsTheyAre) {
  // printf prints each argument in brackets, showing its exact bounds; with no arguments it still
  // applies the format once, so "none" and "empty argument" both print "[]".
  const std::string tool = Script("tool", "printf '[%s]' \"$@\"; echo; echo oops >&2\n");
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    std::string output;
  };
  // Arguments reach the program unchanged: blanks, quotes, a trailing backslash, $, backquotes, ;
  // and * are not interpreted by any shell.
  const std::vector<Case> cases = {
      {"none", {}, "[]\noops\n"},
      {"plain", {"-g", "deu"}, "[-g][deu]\noops\n"},
      {"blanks and quotes", {"a b", "\"q\"", "it's"}, "[a b][\"q\"][it's]\noops\n"},
      {"backslash before a quote", {"-p", "name=C:\\dir\\"}, "[-p][name=C:\\dir\\]\noops\n"},
      {"shell characters", {"$HOME", "`id`", ";", "*"}, "[$HOME][`id`][;][*]\noops\n"},
      {"empty argument", {""}, "[]\noops\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> command{tool};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    // The result is appended to what the string already holds.
    std::string output = "kept:";
    ASSERT_TRUE(SpawnCaptured(command, kLongWait, output));
    EXPECT_EQ(output, "kept:" + c.output);
  }
}

TEST_F(ProcessTest, InputIsEmpty) {
  // cat ends only at the end of its input; "done" shows that it came.
  const std::string tool = Script("reader", "cat; echo done\n");
  std::string output;
  ASSERT_TRUE(SpawnCaptured({tool}, kLongWait, output));
  EXPECT_EQ(output, "done\n");
}

TEST_F(ProcessTest, OutputLargerThanAPipeIsReadWhileWaiting) {
  // 300000 bytes is more than a pipe holds, so unless the output is drained while waiting, the
  // script would block and never finish.
  const std::string tool = Script("chatty", "head -c 300000 /dev/zero | tr '\\000' a\n");
  std::string output;
  ASSERT_TRUE(SpawnCaptured({tool}, kLongWait, output));
  EXPECT_EQ(output, std::string(300000, 'a'));
}

TEST_F(ProcessTest, ProgramThatOutlivesTheWaitIsStartedAndEnded) {
  // Would hold the test for a minute if the wait did not end it.
  const std::string tool = Script("slow", "exec sleep 60\n");
  std::string output;
  // True after only 50 ms: a program that started counts as success even though the wait ended it.
  EXPECT_TRUE(SpawnCaptured({tool}, 50, output));
}

// None of these start: each gives false and leaves the output empty; a bare name like "sh" is not
// looked up on the search path.
TEST_F(ProcessTest, ProgramsThatCannotStart) {
  machine_.WriteFile("not-executable", "#!/bin/sh\necho hi\n");
  struct Case {
    const char* label;
    std::vector<std::string> command;
  };
  const std::vector<Case> cases = {
      {"empty command", {}},
      {"empty program", {""}},
      {"missing", {machine_.Path("missing")}},
      {"not executable", {machine_.Path("not-executable")}},
      {"a folder", {machine_.Path("tmp")}},
      {"a bare name is not searched for", {"sh", "-c", "echo hi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string output;
    EXPECT_FALSE(SpawnCaptured(c.command, kLongWait, output));
    EXPECT_EQ(output, "");
  }
}

TEST_F(ProcessTest, SystemFailuresAreFalse) {
  const std::string tool = Script("tool", "echo hi\n");
  std::string output;
  {
    SystemCallOverride noPipes(g_systemCalls.pipe2, [](int*, int) {
      errno = EMFILE;
      return -1;
    });
    EXPECT_FALSE(SpawnCaptured({tool}, kLongWait, output));
  }
  SystemCallOverride noProcesses(
      g_systemCalls.posix_spawn, [](pid_t*, const char*, const posix_spawn_file_actions_t*,
                                    const posix_spawnattr_t*, char* const*, char* const*) {
        return EAGAIN;
      });
  EXPECT_FALSE(SpawnCaptured({tool}, kLongWait, output));
  EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace platform
