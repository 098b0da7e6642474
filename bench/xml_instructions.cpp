// Instructions per parse, repeatable on a busy machine where times are not: parses one
// document COUNT times with our parser or RapidXML's non-destructive parse (setting up and
// tearing down each tree, as xml_bench does), inside ParseRepeatedly, the one function
// bench/compare.sh has callgrind count (--toggle-collect=ParseRepeatedly).
//
// Usage: xml_instructions gatewright|rapidxml DOCUMENT COUNT (DOCUMENT as in xml_bench:
// 0 settings, 4 catalog 0.1 MB, 1 catalog 1 MB, ...)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xml_documents.h"

extern "C" __attribute__((noinline)) int ParseRepeatedly(bool ours, std::string* text,
                                                         int count) {
  int parsed = 0;
  for (int i = 0; i < count; ++i) {
    parsed += ours ? ParseWithGatewright(*text) != nullptr : ParseWithRapidxml(*text) != nullptr;
  }
  return parsed;
}

int main(int argc, char** argv) {
  const bool ours = argc == 4 && std::strcmp(argv[1], "gatewright") == 0;
  if (argc != 4 || (!ours && std::strcmp(argv[1], "rapidxml") != 0)) {
    std::fprintf(stderr, "usage: xml_instructions gatewright|rapidxml DOCUMENT COUNT\n");
    return 2;
  }
  std::string text = Document(std::atoi(argv[2]));
  const int count = std::atoi(argv[3]);
  return ParseRepeatedly(ours, &text, count) == count ? 0 : 1;
}
