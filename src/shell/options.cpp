// The command-line option parser.
#include "shell/options.h"

#include <cstring>

namespace gw::shell {

OptionParser g_optionParser;
int g_debugFlag = 0;

namespace {

bool IsOptionPrefix(char c) { return c == '-' || c == '/'; }

}  // namespace

int OptionParser::GetOption(int argc, char** argv, const char* optionLetters) {
  const char* candidate = nullptr;
  if (clusterPosition != nullptr && *++clusterPosition != '\0') {
    candidate = clusterPosition;
  } else {
    clusterPosition = nullptr;
    if (optionIndex >= argc || argv == nullptr || argv[optionIndex] == nullptr) return -1;
    const char* argument = argv[optionIndex++];
    if (!IsOptionPrefix(argument[0])) {
      --optionIndex;  // the argument stays unconsumed
      return -1;
    }
    if (std::strcmp(argument, "-") == 0 || std::strcmp(argument, "--") == 0) return -1;
    candidate = argument + 1;
  }

  // A lone prefix and a ':' are invalid letters; like any unknown letter they end the
  // examination of their argument (a cluster position left behind would later step past
  // the argument's end).
  const char letter = *candidate;
  if (letter == '\0' || letter == ':' || optionLetters == nullptr ||
      std::strchr(optionLetters, letter) == nullptr) {
    clusterPosition = nullptr;
    return '?';
  }
  clusterPosition = candidate;
  return static_cast<signed char>(letter);
}

int GetOption(int argc, char** argv, const char* optionLetters) {
  return g_optionParser.GetOption(argc, argv, optionLetters);
}

}  // namespace gw::shell
