// Load on the trace log: 2 processes x 4 threads write numbered, checksummed lines through
// many rotations, while a third process collects every ".old" generation under the log's
// own lock. Afterwards every line must be there exactly once and whole.
//
// Usage: trace_log_load [LINES_PER_THREAD (20000)] [PAUSE_US (20)]
// Each writer pauses PAUSE_US microseconds between its lines, so that the collector gets
// its turn before the next rotation (0: writers flat out; the collector may then miss
// generations, which the figures name apart).
// Prints the count of lines written, found, torn and missing, the rotations seen, and the
// time; exit status 1 on any torn or missing line. A gap right at a generation's border
// means the collector missed a rotation (reported apart: it says nothing about the log).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/lock_file.h"
#include "shell/trace_log.h"

namespace {

constexpr int kProcesses = 2;
constexpr int kThreads = 4;

std::uint32_t Checksum(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

void WriteLine(gw::shell::TraceLog& log, const char* format, ...) GW_PRINTF(2, 3);
void WriteLine(gw::shell::TraceLog& log, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  log.Write(gw::shell::LOG_NEWLINE, format, arguments);
  va_end(arguments);
}

void Writer(const std::string& program, int process, int lines, int pauseUs) {
  gw::shell::TraceLog log(program.c_str());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, process, t, lines, pauseUs] {
      for (int n = 0; n < lines; ++n) {
        const std::string body = "line " + std::to_string(process) + " " + std::to_string(t) +
                                 " " + std::to_string(n) + " " + std::string(20 + n % 53, 'x');
        WriteLine(log, "%s %08x", body.c_str(), Checksum(body));
        if (pauseUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int pauseUs = argc > 2 ? std::atoi(argv[2]) : 20;
  char folderTemplate[] = "/tmp/gatewright-load-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return 2;
  const std::string folder = folderTemplate;
  const std::string program = folder + "/loadlog";
  const std::string logPath = folder + "/loadlog.log";
  const std::string oldPath = folder + "/loadlog.old";
  const std::string lockPath = folder + "/loadlog.lock";

  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> writers;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      Writer(program, p, lines, pauseUs);
      _exit(0);
    }
    writers.push_back(pid);
  }

  // The collector: under the log's lock, a ".old" it has not seen yet is a new generation.
  std::vector<std::string> generations;
  gw::platform::LockFile lock;
  // Every rotation puts a new file in the copy's place (a rename), so a new inode is a new
  // generation; the collector holds its descriptor so that the number is not reused.
  ino_t lastInode = 0;
  std::ifstream held;
  auto collect = [&] {
    struct stat info {};
    if (stat(oldPath.c_str(), &info) != 0 || info.st_ino == lastInode) return;
    lastInode = info.st_ino;
    held = std::ifstream(oldPath, std::ios::binary);
    generations.push_back(std::string((std::istreambuf_iterator<char>(held)),
                                      std::istreambuf_iterator<char>()));
  };
  int running = kProcesses;
  while (running > 0) {
    // Queued with the writers for every turn: a rotation every few milliseconds must not
    // slip past.
    if (lock.Lock(lockPath.c_str(), 2500) == gw::platform::LockWait::Acquired) {
      collect();
      lock.Unlock();
    }
    for (pid_t& pid : writers) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        pid = 0;
        --running;
      }
    }
  }
  collect();
  generations.push_back(ReadAll(logPath));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Per writer, the numbers in order; per generation, where each writer's numbers begin.
  std::map<std::pair<int, int>, std::vector<std::pair<int, std::size_t>>> seen;
  long found = 0, torn = 0;
  for (std::size_t g = 0; g < generations.size(); ++g) {
    std::istringstream in(generations[g]);
    for (std::string line; std::getline(in, line);) {
      int p = -1, t = -1, n = -1;
      char filler[128] = {};
      unsigned sum = 0;
      const std::size_t space = line.rfind(' ');
      if (space == std::string::npos ||
          std::sscanf(line.c_str(), "line %d %d %d %127s %x", &p, &t, &n, filler, &sum) != 5 ||
          Checksum(line.substr(0, space)) != sum) {
        ++torn;
        continue;
      }
      ++found;
      seen[{p, t}].push_back({n, g});
    }
  }
  long missing = 0, uncollected = 0, duplicated = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int t = 0; t < kThreads; ++t) {
      const auto& numbers = seen[{p, t}];
      int expected = 0;
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto [n, generation] = numbers[i];
        if (n < expected) {
          ++duplicated;
          continue;
        }
        // A gap where the generation changes (or before the first one collected) is a
        // rotation the collector did not see; inside one generation, lines were lost.
        const bool atBorder = i == 0 || numbers[i - 1].second != generation;
        (atBorder ? uncollected : missing) += n - expected;
        expected = n + 1;
      }
      // Lines after the last one found: lost when that one is in the current log (read
      // last), else they may lie in a generation the collector missed.
      const bool lastInLog = !numbers.empty() && numbers.back().second == generations.size() - 1;
      (lastInLog || numbers.empty() ? missing : uncollected) += lines - expected;
    }
  }
  std::printf("%d processes x %d threads x %d lines: %ld written, %ld found, %ld torn, "
              "%ld missing, %ld duplicated; %zu generations collected (%ld lines in "
              "generations the collector missed); %.2f s\n",
              kProcesses, kThreads, lines, static_cast<long>(kProcesses) * kThreads * lines,
              found, torn, missing, duplicated, generations.size(), uncollected, seconds);
  std::filesystem::remove_all(folder);
  return torn == 0 && missing == 0 && duplicated == 0 ? 0 : 1;
}
