// The long options: taking them out of the argument vector, and the --help text.
#include "shell/long_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gw::shell {

// Filled by TakeLongOptions when the entry passes it in; its defaults stand until then.
LongOptions g_longOptions;

namespace {

// A whole number of days, 0 to 36500 (a century is longer than any certificate).
bool ParseDays(const char* text, int& days) {
  // The first character must be a digit, which rules out a sign, leading blanks, an empty text and
  // a missing next argument, all of which strtol would otherwise accept or skip.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Trailing text such as "30d" fails through *end, errno catches values beyond long, and "36501"
  // fails the range.
  if (errno != 0 || *end != '\0' || value > 36500) return false;
  days = static_cast<int>(value);
  return true;
}

// One long option (name without "--"); `value` is the text after '=' or null, `next` the
// following argument. Sets `usedNext` when it took `next` as its value.
bool TakeOne(std::string_view name, const char* value, const char* next, LongOptions& options,
             bool& usedNext, std::string& error) {
  // The four flags share one path: a flag written with "=value" is refused, and a flag given twice
  // is simply set again.
  bool* flag = nullptr;
  if (name == "help") flag = &options.help;
  if (name == "version") flag = &options.version;
  if (name == "json") flag = &options.json;
  if (name == "status") flag = &options.status;
  if (flag != nullptr) {
    if (value != nullptr) {
      error = "--" + std::string(name) + " takes no value";
      return false;
    }
    *flag = true;
    return true;
  }
  if (name == "renew-within") {
    // Without "=", the following argument is the value whatever it looks like, so "--renew-within
    // --json" fails in ParseDays instead of reading --json as a flag.
    if (value == nullptr) {
      value = next;
      usedNext = true;
    }
    if (!ParseDays(value, options.renewWithinDays)) {
      error = "--renew-within needs a number of days (0 to 36500)";
      return false;
    }
    return true;
  }
  error = "unknown option --" + std::string(name);
  return false;
}

}  // namespace

int TakeLongOptions(int argc, char** argv, LongOptions& options, std::string& error) {
  int kept = 1;
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    char* argument = argv[i];
    // Arguments before "--" that do not start with "--", and every argument after it, move down to
    // the next kept slot; kept never passes i, so no argument is overwritten before it is read.
    if (ended || std::strncmp(argument, "--", 2) != 0) {
      argv[kept++] = argument;
      continue;
    }
    if (argument[2] == '\0') {  // "--" keeps its meaning, and what follows is not ours
      ended = true;
      argv[kept++] = argument;
      continue;
    }
    const char* equals = std::strchr(argument + 2, '=');
    // The name runs up to the first '=' or the end: "--renew-within=30" gives the name
    // "renew-within" and the value "30".
    const std::string_view name(argument + 2, equals != nullptr
                                                  ? static_cast<std::size_t>(equals - argument - 2)
                                                  : std::strlen(argument + 2));
    bool usedNext = false;
    if (!TakeOne(name, equals != nullptr ? equals + 1 : nullptr, i + 1 < argc ? argv[i + 1] : nullptr,
                 options, usedNext, error)) {
      return -1;
    }
    // Skips the value taken from the next argument, so it is neither kept nor read as an option.
    if (usedNext) ++i;
  }
  // kept is at most argc, so this writes no further than argv[argc].
  argv[kept] = nullptr;
  return kept;
}

std::string LongUsage(const char* programName) {
  const std::string name = programName;
  return name + " [/r] [/h] [/d]\n" + name +
         " /t maxSizeIn maxReturnSize numThreads [userName] [password]\n"
         "\n"
         "  --help               this text\n"
         "  --version            the program's version\n"
         "  --status             what this machine has (certificate, key, request, settings),\n"
         "                       contacting nothing; exit 0 when the certificate is usable\n"
         "  --json               with /r, /t or --status: the result as one JSON object on\n"
         "                       standard output\n"
         "  --renew-within DAYS  with /r: do nothing while the certificate is usable for more\n"
         "                       than DAYS days; a renewal that fails keeps the earlier\n"
         "                       certificate\n"
         "\n"
         "A /t password of \"-\" is read from the environment variable GATEWRIGHT_PASSWORD.\n";
}

}  // namespace gw::shell
