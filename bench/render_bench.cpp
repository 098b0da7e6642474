// Rendering a 10,000-line diagnostic file with the shipped catalogs, in English and
// German, as a share of the Working dialog's 500 ms refresh period (target: 0.1 or less).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conntest/test_exchange.h"
#include "diagnostics/diagnostic_render.h"
#include "platform/socket.h"

namespace {

constexpr int kLines = 10000;
constexpr int kPasses = 15;
constexpr double kRefreshMs = 500.0;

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

}  // namespace

int main() {
  // A machine root of its own, and a listener that the test connection reaches (the
  // system completes the connection; nothing needs to answer).
  char root[] = "/tmp/render_bench.XXXXXX";
  if (mkdtemp(root) == nullptr) return 1;
  std::filesystem::create_directory(std::string(root) + "/tmp");
  setenv("GATEWRIGHT_SYSROOT", root, 1);
  unsigned short port = 0;
  const platform::SocketHandle listener = platform::ListenOnLoopback(port);
  setenv("GATEWRIGHT_RELAY", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  ConnectionTest test;
  test.SetSizes(1, 1);
  test.SetDiagnostic(1);
  if (!test.SendTestRequest()) {
    std::fprintf(stderr, "no test connection\n");
    return 1;
  }
  std::string file;
  for (int i = 0; i < kLines; ++i) {
    file += kRecord[i % (sizeof kRecord / sizeof *kRecord)];
    file += "\n";
  }
  std::ofstream(std::string(root) + "/tmp/cvgh" + std::to_string(test.GetLocalPort()) + ".diag",
                std::ios::binary)
      << file;

  for (const char* language : {"ENU", "DEU"}) {
    std::vector<double> times;
    std::size_t renderedLines = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
      test.SetLastSeenSize(0);
      std::string text;
      const auto start = std::chrono::steady_clock::now();
      if (!RenderDiagFileIn(test, CATALOG_FOLDER, language, text)) {
        std::fprintf(stderr, "rendering failed\n");
        return 1;
      }
      times.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
      renderedLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf(
        "%s: %d lines (%zu rendered) in %.1f ms (median of %d): %.3f of the %.0f ms refresh "
        "period\n",
        language, kLines, renderedLines, median, kPasses, median / kRefreshMs, kRefreshMs);
  }
  test.ResetTest();
  platform::CloseSocketHandle(listener);
  std::filesystem::remove_all(root);
  return 0;
}
