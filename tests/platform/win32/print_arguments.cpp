// A helper program for the Windows process tests: writes each argument it was given on a
// line of its own (as the C runtime split its command line), or with "--bytes N" N
// letters and nothing else.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--bytes") == 0) {
    for (long left = std::atol(argv[2]); left > 0; --left) std::fputc('x', stdout);
    return 0;
  }
  for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
  return 0;
}
