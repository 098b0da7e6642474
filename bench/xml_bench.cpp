// Parse and write throughput of the XML library on a settings file and on generated
// catalog documents of about 0.1 MB to 50 MB, beside pugixml, tinyxml2 and RapidXML on the
// same bytes; and the memory each tree takes above the text.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <tinyxml2.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "xml_documents.h"

namespace {

void SetLabel(benchmark::State& state) {
  state.SetLabel(DocumentName(static_cast<int>(state.range(0))));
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
  RunParse(state, [&copy](const std::string&) { return ParseWithGatewright(copy); });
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

// The non-destructive parse leaves the text as it is and points into it, so one copy made
// before the timing serves every iteration, as for ours.
void ParseRapidxml(benchmark::State& state) {
  std::string copy = Document(static_cast<int>(state.range(0)));
  RunParse(state, [&copy](const std::string&) { return ParseWithRapidxml(copy); });
}

void SerializeGatewright(benchmark::State& state) {
  std::string text = Document(static_cast<int>(state.range(0)));
  gw::xml::CXmlNode* parsed = nullptr;
  gw::xml::XmlParse(&parsed, text.data(), false);
  const std::unique_ptr<gw::xml::CXmlNode> document(parsed);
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

// The least of the repetitions: on a shared machine other work only ever adds time.
double Least(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// Arguments: document (0 settings, 1 catalog 1 MB, 2 catalog 10 MB, 3 catalog 4 MB, 4 catalog
// 0.1 MB, 5 catalog 50 MB), teardown untimed.
void ParseArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->Args({3, 0});
  benchmark->Args({4, 0})->Args({5, 0});
  benchmark->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);
}

void SerializeArguments(benchmark::internal::Benchmark* benchmark) {
  benchmark->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Least);
}

BENCHMARK(ParseGatewright)->Apply(ParseArguments);
BENCHMARK(ParsePugixml)->Apply(ParseArguments);
BENCHMARK(ParseTinyxml2)->Apply(ParseArguments);
BENCHMARK(ParseRapidxml)->Apply(ParseArguments);
BENCHMARK(SerializeGatewright)->DenseRange(0, 2)->Apply(SerializeArguments);
BENCHMARK(SerializePugixml)->DenseRange(0, 2)->Apply(SerializeArguments);
BENCHMARK(SerializeTinyxml2)->DenseRange(0, 2)->Apply(SerializeArguments);

namespace {

// The console report, and the CPU time of each benchmark kept for the ratios: the least
// of the repetitions when they are asked for, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool least = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.run_type == Run::RT_Aggregate && !least) continue;
      const std::string key = run.run_name.function_name + "/" + run.run_name.args;
      if (least || times_.count(key) == 0) times_[key] = run.GetAdjustedCPUTime();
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

// A ratio with two decimals, or "-" for a parser left out by the filter.
std::string RatioText(double ratio) {
  char text[32] = "-";
  if (ratio != 0) std::snprintf(text, sizeof text, "%.2f", ratio);
  return text;
}

void PrintRatios(const RatioReporter& report) {
  static const std::pair<const char*, const char*> kCases[] = {
      {"Parse", "0/0"}, {"Parse", "4/0"}, {"Parse", "1/0"}, {"Parse", "3/0"}, {"Parse", "2/0"},
      {"Parse", "5/0"}, {"Parse", "1/1"}, {"Parse", "2/1"},
      {"Serialize", "0"}, {"Serialize", "1"}, {"Serialize", "2"}};
  static const std::map<std::string, const char*> kDocuments = {
      {"0/0", "settings"}, {"1/0", "catalog 1 MB"}, {"2/0", "catalog 10 MB"}, {"3/0", "catalog 4 MB"},
      {"4/0", "catalog 0.1 MB"}, {"5/0", "catalog 50 MB"},
      {"1/1", "catalog 1 MB, teardown untimed"}, {"2/1", "catalog 10 MB, teardown untimed"},
      {"0", "settings"}, {"1", "catalog 1 MB"}, {"2", "catalog 10 MB"}};
  std::printf("\nSpeed of Gatewright relative to the others (CPU time; 1.00 = as fast, above = faster):\n");
  std::printf("%-42s %10s %10s %10s\n", "", "pugixml", "tinyxml2", "rapidxml");
  for (const auto& [operation, args] : kCases) {
    const std::string ours = std::string(operation) + "Gatewright/" + args;
    const std::string label = std::string(operation) + " " + kDocuments.at(args);
    const double pugixml = report.Ratio(std::string(operation) + "Pugixml/" + args, ours);
    const double tinyxml2 = report.Ratio(std::string(operation) + "Tinyxml2/" + args, ours);
    const double rapidxml = report.Ratio(std::string(operation) + "Rapidxml/" + args, ours);
    if (pugixml == 0 && tinyxml2 == 0 && rapidxml == 0) continue;  // filtered out
    std::printf("%-42s %10s %10s %10s\n", label.c_str(), RatioText(pugixml).c_str(),
                RatioText(tinyxml2).c_str(), RatioText(rapidxml).c_str());
  }
  for (const char* parser : {"Gatewright", "Pugixml"}) {
    const double growth = report.Ratio(std::string("Parse") + parser + "/2/0", std::string("Parse") + parser + "/1/0");
    if (growth != 0) std::printf("Parse time 10 MB / 1 MB, %-16s %10.2f\n", parser, growth);
    // Where the growth bends: a document whose tree still fits the caches grows linearly.
    const double fourMegabytes = report.Ratio(std::string("Parse") + parser + "/3/0", std::string("Parse") + parser + "/1/0");
    if (fourMegabytes != 0) std::printf("Parse time 4 MB / 1 MB, %-16s %11.2f\n", parser, fourMegabytes);
  }
}

// Heap bytes in use, the large blocks mapped on their own included.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The heap a tree takes above its text: each parser is handed a copy made beforehand (the
// in-place and non-destructive parses point into it), the tree is measured while it lives.
// Each parse runs on a thread of its own, so that nothing a parser keeps for its thread
// from an earlier parse (our arena keeps a first block) hides what a parse takes; main()
// keeps every thread on the one heap that mallinfo2 reports.
template <typename Parse>
std::size_t TreeMemory(const std::string& text, Parse parse) {
  std::string copy = text;
  std::size_t used = 0;
  std::thread([&] {
    const std::size_t before = HeapInUse();
    auto document = parse(copy);
    const std::size_t after = HeapInUse();
    if (document && after > before) used = after - before;
  }).join();
  return used;
}

void PrintTreeMemory() {
  std::printf("\nTree memory above the text (MB; Gatewright / pugixml, 1.00 or less = the "
              "goal):\n");
  std::printf("%-42s %10s %10s %10s\n", "", "gatewright", "pugixml", "ratio");
  for (const int which : {0, 4, 1, 2}) {
    const std::string& text = Document(which);
    const std::size_t ours = TreeMemory(text, ParseWithGatewright);
    const std::size_t theirs = TreeMemory(text, [](std::string& copy) {
      auto document = std::make_unique<pugi::xml_document>();
      if (!document->load_buffer_inplace(copy.data(), copy.size(),
                                         pugi::parse_default | pugi::parse_comments)) {
        document.reset();
      }
      return document;
    });
    std::printf("%-42s %10.3f %10.3f %10.2f\n", DocumentName(which), ours / 1048576.0,
                theirs / 1048576.0, theirs != 0 ? static_cast<double>(ours) / theirs : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The C library adjusts when it maps and gives back large blocks as a process runs, so
  // whichever parser ran first would pay for fresh pages on every iteration. Fixed
  // settings give every parser the same steady heap: tens of megabytes stay in it.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_ARENA_MAX, 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  PrintTreeMemory();
  benchmark::Shutdown();
  return 0;
}
