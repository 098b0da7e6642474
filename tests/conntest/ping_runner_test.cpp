// The ping runner against a scripted relay: its report lines for a known number of
// exchanges, and its stop. The message box is answered by a presenter that waits for an
// event of the HTTP client (a refused connection, an answer awaited), never for a time.
#include "conntest/ping_runner.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange_fixture.h"
#include "http/core_services.h"
#include "http/http_session.h"
#include "scripted_calls.h"
#include "support/scripted_message_boxes.h"
#include "support/scripted_server.h"

namespace gw::conntest {

namespace {

using test_support::ConnectionScript;
using test_support::Ending;
using test_support::ScriptedServer;

// A bound for every wait on the threads, so that a fault fails the test instead of hanging.
constexpr int kEventLimitMs = 60000;

// Counts the HTTP client's events by identifier; a test waits for a count.
class EventCounter {
 public:
  EventCounter() { http::SetProcessEventCallback(&EventCounter::Receive, this); }
  ~EventCounter() { http::SetProcessEventCallback(nullptr, nullptr); }

  bool WaitFor(const std::string& identifier, int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kEventLimitMs),
                             [&] { return counts_[identifier] >= count; });
  }

 private:
  static void Receive(void* context, int, const char* identifier, int, va_list) {
    auto* self = static_cast<EventCounter*>(context);
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      ++self->counts_[identifier];
    }
    self->changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> counts_;
};

constexpr const char* kConnectFailed = "internal.httpbase.http.connectfailed";

class PingRunner : public ExchangeTest {
 protected:
  // Presses OK on the box once `identifier` has been raised `count` times.
  void PressOkAfter(const std::string& identifier, int count) {
    boxes_.BeforeAnswering([this, identifier, count] {
      EXPECT_TRUE(events_.WaitFor(identifier, count)) << identifier;
    });
  }

  // Scripts of `count` correct answers to exchanges asking for 7 characters.
  static std::vector<ConnectionScript> GoodAnswers(int count) {
    return std::vector<ConnectionScript>(static_cast<std::size_t>(count),
                                         ConnectionScript{.answer = {GoodAnswer("ABCDEFG")}});
  }

  EventCounter events_;
  ScriptedMessageBoxes boxes_;
};

// The counts of the "Ping succeeded" lines, in order; other report lines checked.
std::vector<int> SuccessCounts(const std::vector<std::string>& lines) {
  static const std::regex success(R"(Ping succeeded (\d+) times, average time (\d+))");
  std::vector<int> counts;
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_match(line, match, success)) counts.push_back(std::stoi(match[1]));
  }
  return counts;
}

std::string HeaderLine(int threads, int sizeData, int retDataSize, const char* webPath) {
  return "Ping " + std::to_string(threads) + " threads sending " + std::to_string(sizeData) +
         " bytes and recieving " + std::to_string(retDataSize) + " bytes at web path " + webPath;
}

TEST_F(PingRunner, OneThreadReportsEvery101ExchangesAndTheRest) {
  ScriptedServer server(GoodAnswers(250));
  UseRelay(server.Address());
  ConnectionLimit limit(250);
  PressOkAfter(kConnectFailed, 1);

  RunPingTest(4, 7, 1);
  EXPECT_EQ(ActivePingThreads(), 0);
  EXPECT_EQ(boxes_.Shown(), std::vector<std::string>{"Gatewright|Test in progress.  Press OK to stop."});

  // 250 exchanges: two full reports, refused connections until OK, then the rest.
  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], HeaderLine(1, 4, 7, http::kTestServicePath));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(Ping succeeded 101 times, average time \d+)")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(Ping succeeded 101 times, average time \d+)")))
      << lines[2];
  for (std::size_t i = 3; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], "Ping failed");
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(Ping succeeded 48 times, average time \d+)")))
      << lines.back();
}

TEST_F(PingRunner, ThreadsTogetherReportEveryExchangeOfTheLongForm) {
  constexpr int kExchanges = 120;
  ScriptedServer server(GoodAnswers(kExchanges));
  UseRelay(server.Address());
  ConnectionLimit limit(kExchanges);
  PressOkAfter(kConnectFailed, 3);

  RunPingTestAs("gw-user", "gw-secret", 4, 7, 3);
  EXPECT_EQ(ActivePingThreads(), 0);

  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], HeaderLine(3, 4, 7, http::kCertificateServicePath));
  int total = 0;
  int remainders = 0;
  for (int count : SuccessCounts(lines)) {
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 101);
    total += count;
    remainders += count < 101 ? 1 : 0;
  }
  EXPECT_EQ(total, kExchanges);
  EXPECT_LE(remainders, 3);
  for (const std::string& line : lines) {
    EXPECT_TRUE(line == lines[0] || line == "Ping failed" || line.rfind("Ping succeeded ", 0) == 0)
        << line;
  }
  // Every exchange went to the secure path with the credentials.
  for (std::size_t i = 0; i < kExchanges; ++i) {
    const std::string request = server.Received(i);
    EXPECT_EQ(request.rfind(std::string("POST http://core.example.test") +
                                http::kCertificateServicePath + " HTTP/1.1\r\n",
                            0),
              0u);
    EXPECT_NE(request.find("\r\nAuthorization:Basic Z3ctdXNlcjpndy1zZWNyZXQ=\r\n"),
              std::string::npos);
  }
}

// Records what the runner tells its observer.
class RecordingObserver : public PingObserver {
 public:
  void Started() override { Add("started"); }
  void ExchangeDone(TestFailure failure, std::uint64_t) override {
    static const char* const kNames[] = {"none", "refused", "timed out", "bad answer",
                                         "wrong size", "unusable sizes"};
    Add(kNames[static_cast<int>(failure)]);
  }
  void Stopped() override { Add("stopped"); }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  void Add(const char* event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST_F(PingRunner, ObserverHearsEveryExchangeWithItsCauseBetweenStartAndStop) {
  ScriptedServer server({{.answer = {GoodAnswer("ABCDEFG")}},
                         {.answer = {GoodAnswer("ABCDEF")}},
                         {.answer = {HttpAnswer("HTTP/1.1 500 Internal Server Error", "")}}});
  UseRelay(server.Address());
  ConnectionLimit limit(3);
  PressOkAfter(kConnectFailed, 2);
  RecordingObserver observer;

  RunPingTest(4, 7, 1, &observer);

  const std::vector<std::string> events = observer.Events();
  ASSERT_GE(events.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 6),
            (std::vector<std::string>{"started", "none", "wrong size", "bad answer", "refused",
                                      "refused"}));
  for (std::size_t i = 6; i + 1 < events.size(); ++i) EXPECT_EQ(events[i], "refused");
  EXPECT_EQ(events.back(), "stopped");
}

TEST_F(PingRunner, NoThreadsStillShowsTheBoxAndReturns) {
  RunPingTest(10, 20, 0);
  EXPECT_EQ(boxes_.Shown(),
            std::vector<std::string>{"Gatewright|Test in progress.  Press OK to stop."});
  EXPECT_EQ(ActivePingThreads(), 0);
  EXPECT_EQ(LogLines(), std::vector<std::string>{HeaderLine(0, 10, 20, http::kTestServicePath)});
}

TEST_F(PingRunner, RelayNotListeningFailsEveryExchange) {
  UseRelay(DeadAddress());
  PressOkAfter(kConnectFailed, 3);
  RunPingTest(4, 7, 2);
  EXPECT_EQ(ActivePingThreads(), 0);

  const std::vector<std::string> lines = LogLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], HeaderLine(2, 4, 7, http::kTestServicePath));
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "Ping failed");
}

TEST_F(PingRunner, StopLeavesAThreadInsideItsExchange) {
  RecordedPauses pauses;
  {
    // The relay takes the whole request, sends an interim answer and never the final one.
    ScriptedServer server({{.answer = {"HTTP/1.1 100 Continue\r\n\r\n"}, .ending = Ending::Hold}});
    UseRelay(server.Address());
    PressOkAfter("internal.httpbase.http.responsefinished", 1);
    RunPingTest(4, 7, 1);
    // The runner gave up waiting after 40 pauses of 500 ms; the thread is still inside
    // its exchange.
    EXPECT_EQ(ActivePingThreads(), 1);
    EXPECT_EQ(pauses.Ms(), std::vector<long>(40, 500));
  }  // the relay goes away, which ends the exchange
  ASSERT_TRUE(WaitForPingThreads(kEventLimitMs));

  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], HeaderLine(1, 4, 7, http::kTestServicePath));
  EXPECT_EQ(lines[1], "Response problem; ret = 4, status = 0");
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(Ping succeeded 1 times, average time \d+)")))
      << lines[2];
}

}  // namespace

}  // namespace gw::conntest
