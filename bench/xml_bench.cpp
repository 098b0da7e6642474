// Parse and write throughput of the XML library on a settings file and on generated
// catalog documents of about 1 MB and 10 MB, beside pugixml and tinyxml2 on the same bytes.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xml/xml_node.h"

namespace {

const std::string& SettingsDocument() {
  static const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><broker>"
      "<proxyCredentials>Ym9iOnMzY3JldA==</proxyCredentials><host>gateway.example.test</host>"
      "<ipaddress>10.20.30.40</ipaddress><proxy>proxy.example.test:3128</proxy>"
      "<order>1</order></broker>";
  return text;
}

// A catalog of books, grown to at least `size` bytes.
std::string MakeCatalog(std::size_t size) {
  std::string text = "<?xml version=\"1.0\"?>\n<catalog>\n";
  for (int i = 0; text.size() < size; ++i) {
    const std::string n = std::to_string(i);
    text += "  <book id=\"bk" + n + "\" lang='en'>\n";
    text += "    <author>Author, Name " + n + "</author>\n";
    text += "    <title>Title number " + n + " &amp; more</title>\n";
    text += "    <genre>Computer</genre>\n    <price>" + std::to_string(i % 100) + ".95</price>\n";
    text += "    <publish_date>2000-10-01</publish_date>\n";
    text += "    <description>An in-depth look at creating applications with XML, part " + n +
            ". &lt;b&gt;Bold&lt;/b&gt; text.</description>\n";
    text += "    <!-- entry " + n + " -->\n  </book>\n";
  }
  return text + "</catalog>\n";
}

const std::string& Document(int which) {
  static const std::string oneMegabyte = MakeCatalog(1 << 20);
  static const std::string tenMegabytes = MakeCatalog(10 << 20);
  static const std::string fourMegabytes = MakeCatalog(4 << 20);
  switch (which) {
    case 0: return SettingsDocument();
    case 1: return oneMegabyte;
    case 2: return tenMegabytes;
    default: return fourMegabytes;
  }
}

void SetLabel(benchmark::State& state) {
  static const char* const kNames[] = {"settings", "catalog 1 MB", "catalog 10 MB", "catalog 4 MB"};
  state.SetLabel(kNames[state.range(0)]);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(Document(static_cast<int>(state.range(0))).size()));
}

// Parses the document once per iteration through `parse`, which returns the parsed
// document as an owning pointer. With range(1) set, freeing the document is left out of
// the time (for the large documents, where the allocator's work shows).
template <typename Parse>
void RunParse(benchmark::State& state, Parse parse) {
  const std::string& text = Document(static_cast<int>(state.range(0)));
  const bool untimedTeardown = state.range(1) != 0;
  for (auto _ : state) {
    auto document = parse(text);
    if (!document) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document.get());
    if (untimedTeardown) {
      state.PauseTiming();
      document.reset();
      state.ResumeTiming();
    }
  }
  SetLabel(state);
}

void ParseGatewright(benchmark::State& state) {
  // The parser takes writable text and leaves it unchanged, so one copy made before the
  // timing serves every iteration, as the buffer XmlLoadFile reads a file into would. The
  // size goes with it, as it does to the others and from XmlLoadFile.
  std::string copy = Document(static_cast<int>(state.range(0)));
  RunParse(state, [&copy](const std::string&) {
    CXmlNode* document = nullptr;
    XmlParseBytes(&document, copy.data(), copy.size(), false);
    return std::unique_ptr<CXmlNode>(document);
  });
}

void ParsePugixml(benchmark::State& state) {
  RunParse(state, [](const std::string& text) {
    auto document = std::make_unique<pugi::xml_document>();
    if (!document->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments)) {
      document.reset();
    }
    return document;
  });
}

void ParseTinyxml2(benchmark::State& state) {
  RunParse(state, [](const std::string& text) {
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    if (document->Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) document.reset();
    return document;
  });
}

void SerializeGatewright(benchmark::State& state) {
  std::string text = Document(static_cast<int>(state.range(0)));
  CXmlNode* parsed = nullptr;
  XmlParse(&parsed, text.data(), false);
  const std::unique_ptr<CXmlNode> document(parsed);
  for (auto _ : state) {
    // A new string each time, as the others write into new memory each time.
    std::string out;
    document->Serialize(out, -1, false);
    benchmark::DoNotOptimize(out.data());
  }
  SetLabel(state);
}

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

void SerializePugixml(benchmark::State& state) {
  const std::string& text = Document(static_cast<int>(state.range(0)));
  pugi::xml_document document;
  document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments);
  for (auto _ : state) {
    StringWriter writer;
    document.save(writer, "", pugi::format_raw);
    benchmark::DoNotOptimize(writer.out.data());
  }
  SetLabel(state);
}

void SerializeTinyxml2(benchmark::State& state) {
  const std::string& text = Document(static_cast<int>(state.range(0)));
  tinyxml2::XMLDocument document;
  document.Parse(text.data(), text.size());
  for (auto _ : state) {
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    benchmark::DoNotOptimize(printer.CStr());
  }
  SetLabel(state);
}

}  // namespace

// Arguments: document (0 settings, 1 catalog 1 MB, 2 catalog 10 MB, 3 catalog 4 MB), teardown
// untimed.
void ParseArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Args({3, 0});
  benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(ParseGatewright)->Apply(ParseArguments);
BENCHMARK(ParsePugixml)->Apply(ParseArguments);
BENCHMARK(ParseTinyxml2)->Apply(ParseArguments);
BENCHMARK(SerializeGatewright)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(SerializePugixml)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(SerializeTinyxml2)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

namespace {

// The console report, and the CPU time of each benchmark kept for the ratios: the median
// when repetitions are asked for, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string key = run.run_name.function_name + "/" + run.run_name.args;
      if (median || times_.count(key) == 0) times_[key] = run.GetAdjustedCPUTime();
    }
  }

  // a's time over b's: above 1 when b is faster.
  double Ratio(const std::string& a, const std::string& b) const {
    const auto x = times_.find(a);
    const auto y = times_.find(b);
    return x == times_.end() || y == times_.end() || y->second == 0 ? 0 : x->second / y->second;
  }

 private:
  std::map<std::string, double> times_;
};

void PrintRatios(const RatioReporter& report) {
  static const std::pair<const char*, const char*> kCases[] = {
      {"Parse", "0/0"}, {"Parse", "1/0"}, {"Parse", "3/0"}, {"Parse", "2/0"}, {"Parse", "1/1"}, {"Parse", "2/1"},
      {"Serialize", "0"}, {"Serialize", "1"}, {"Serialize", "2"}};
  static const std::map<std::string, const char*> kDocuments = {
      {"0/0", "settings"}, {"1/0", "catalog 1 MB"}, {"2/0", "catalog 10 MB"}, {"3/0", "catalog 4 MB"},
      {"1/1", "catalog 1 MB, teardown untimed"}, {"2/1", "catalog 10 MB, teardown untimed"},
      {"0", "settings"}, {"1", "catalog 1 MB"}, {"2", "catalog 10 MB"}};
  std::printf("\nSpeed of Gatewright relative to the others (CPU time; 1.00 = as fast, above = faster):\n");
  std::printf("%-42s %10s %10s\n", "", "pugixml", "tinyxml2");
  for (const auto& [operation, args] : kCases) {
    const std::string ours = std::string(operation) + "Gatewright/" + args;
    const std::string label = std::string(operation) + " " + kDocuments.at(args);
    const double pugixml = report.Ratio(std::string(operation) + "Pugixml/" + args, ours);
    const double tinyxml2 = report.Ratio(std::string(operation) + "Tinyxml2/" + args, ours);
    if (pugixml == 0 && tinyxml2 == 0) continue;  // filtered out
    std::printf("%-42s %10.2f %10.2f\n", label.c_str(), pugixml, tinyxml2);
  }
  for (const char* parser : {"Gatewright", "Pugixml"}) {
    const double growth = report.Ratio(std::string("Parse") + parser + "/2/0", std::string("Parse") + parser + "/1/0");
    if (growth != 0) std::printf("Parse time 10 MB / 1 MB, %-16s %10.2f\n", parser, growth);
    // Where the growth bends: a document whose tree still fits the caches grows linearly.
    const double fourMegabytes = report.Ratio(std::string("Parse") + parser + "/3/0", std::string("Parse") + parser + "/1/0");
    if (fourMegabytes != 0) std::printf("Parse time 4 MB / 1 MB, %-16s %11.2f\n", parser, fourMegabytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The C library adjusts when it maps and gives back large blocks as a process runs, so
  // whichever parser ran first would pay for fresh pages on every iteration. Fixed
  // settings give every parser the same steady heap: tens of megabytes stay in it.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
