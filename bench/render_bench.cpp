// Rendering a diagnostic file with the shipped catalogs, in English and German, in CPU time
// per pass and as a share of the Working dialog's 500 ms refresh period (target: 0.1 or
// less for 100,000 lines); and a file of one 15 MB line, per MB next to the lines' figure.
//
//   render_bench [lines]        (100,000 when not given)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conntest/connection_test_exchange.h"
#include "diagnostics/diagnostic_render.h"
#include "platform/socket.h"

namespace {

constexpr int kDefaultLines = 100000;
constexpr int kPasses = 15;
constexpr double kRefreshMs = 500.0;
constexpr std::size_t kLongLineBytes = 15 << 20;

// One request as the relay records it; the file repeats it.
const char* const kRecord[] = {
    "0 T:04:00:50 relay.request.received - \"client=127.0.0.1:38572\" \"verb=POST\" "
    "\"path=http://core.example.test/corvane/fleetwise/core/RemoteControlLogging/"
    "RemoteControlLog.asmx\" \"bytes=2398\" \"time=2026-12-13 04:00:50.813\"",
    "0 T:04:00:51 relay.request.headers - \"header=Host: core.example.test\" "
    "\"header=Content-Length: 2398\" \"header=Content-Type: text/xml\" "
    "\"header=SOAPAction: http://corvane.example/fleetwise/core/CVTest\" \"header=CVDiagnostic: "
    "1\"",
    "0 T:04:00:51 relay.step.finished - \"step=receive\" \"result=ok\" \"ms=200\"",
    "0 T:04:00:51 internal.httpbase.http.startsession - \"host=core.example.test\" \"proxy=\" "
    "\"proxyuser=\"",
    "0 T:04:00:51 internal.httpbase.http.connectaddr - \"addr=127.0.0.1\"",
    "0 T:04:00:51 relay.core.connected - \"core=core.example.test\" \"route=gateway\" "
    "\"gateway=gatehouse.example.test\" \"ms=801\"",
    "0 T:04:00:52 internal.httpbase.http.request - \"verb=POST\" "
    "\"path=/corvane/fleetwise/core/RemoteControlLogging/RemoteControlLog.asmx\"",
    "0 T:04:00:52 relay.step.finished - \"step=forward\" \"result=ok\" \"ms=1202\"",
    "0 T:04:00:52 relay.step.finished - \"step=service\" \"result=ok\" \"ms=0\"",
    "0 T:04:00:52 internal.httpbase.http.response -",
    "0 T:04:00:52 internal.httpbase.http.responsefinished - \"status=200\" \"desc=OK\"",
    "0 T:04:00:53 relay.answer.relayed - \"status=200\" \"desc=OK\" \"bytes=407\" \"ms=2004\"",
    "0 T:04:00:53 relay.step.finished - \"step=answer\" \"result=ok\" \"ms=201\"",
    "0 T:04:00:53 relay.request.finished - \"result=ok\" \"time=2026-12-13 04:00:53.398\"",
};

double CpuMs() {
  struct timespec now {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct PassTimes {
  double best;
  double median;
  std::size_t renderedLines;
};

// Renders the file kPasses times as if it had just grown; false when rendering failed.
bool Measure(gw::conntest::ConnectionTest& test, const char* language, PassTimes& result) {
  std::vector<double> times;
  for (int pass = 0; pass < kPasses; ++pass) {
    test.SetLastSeenSize(0);
    std::string text;
    const double start = CpuMs();
    if (!gw::diagnostics::RenderDiagFileIn(test, CATALOG_FOLDER, language, text)) return false;
    times.push_back(CpuMs() - start);
    result.renderedLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
  std::sort(times.begin(), times.end());
  result.best = times.front();
  result.median = times[times.size() / 2];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : kDefaultLines;
  if (lines < 1) {
    std::fprintf(stderr, "usage: render_bench [lines]\n");
    return 2;
  }
  // A machine root of its own, and a listener that the test connection reaches (the
  // system completes the connection; nothing needs to answer).
  char root[] = "/tmp/render_bench.XXXXXX";
  if (mkdtemp(root) == nullptr) return 1;
  std::filesystem::create_directory(std::string(root) + "/tmp");
  setenv("GATEWRIGHT_SYSROOT", root, 1);
  unsigned short port = 0;
  const gw::platform::SocketHandle listener = gw::platform::ListenOnLoopback(port);
  setenv("GATEWRIGHT_RELAY", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  gw::conntest::ConnectionTest test;
  test.SetSizes(1, 1);
  test.SetDiagnostic(1);
  if (!test.SendTestRequest()) {
    std::fprintf(stderr, "no test connection\n");
    return 1;
  }
  const std::string path =
      std::string(root) + "/tmp/cvgh" + std::to_string(test.GetLocalPort()) + ".diag";
  std::string file;
  for (int i = 0; i < lines; ++i) {
    file += kRecord[i % (sizeof kRecord / sizeof *kRecord)];
    file += "\n";
  }
  std::ofstream(path, std::ios::binary) << file;
  const double fileMb = static_cast<double>(file.size()) / (1 << 20);

  int status = 0;
  for (const char* language : {"ENU", "DEU"}) {
    PassTimes times{};
    if (!Measure(test, language, times)) {
      std::fprintf(stderr, "rendering failed\n");
      status = 1;
      break;
    }
    std::printf(
        "%s: %d lines, %.1f MB (%zu rendered): %.1f ms CPU a pass (median of %d, best %.1f): "
        "%.3f of the %.0f ms refresh period, %.2f ms per MB\n",
        language, lines, fileMb, times.renderedLines, times.median, kPasses, times.best,
        times.median / kRefreshMs, kRefreshMs, times.median / fileMb);
  }

  // One line of 15 MB: it arrives in pieces of the reader's buffer.
  std::string longLine = kRecord[0];
  longLine += " \"";
  longLine.resize(kLongLineBytes - 2, 'x');
  longLine += "\"\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << longLine;
  PassTimes times{};
  if (status == 0 && Measure(test, "ENU", times)) {
    std::printf("ENU: one line of %.1f MB: %.1f ms CPU a pass (median of %d, best %.1f), %.2f ms "
                "per MB\n",
                static_cast<double>(kLongLineBytes) / (1 << 20), times.median, kPasses, times.best,
                times.median / (static_cast<double>(kLongLineBytes) / (1 << 20)));
  } else if (status == 0) {
    std::fprintf(stderr, "rendering the long line failed\n");
    status = 1;
  }
  test.ResetTest();
  gw::platform::CloseSocketHandle(listener);
  std::filesystem::remove_all(root);
  return status;
}
