// The command-line option parser: one letter per call, clusters such as /dr, options
// starting with '-' or '/', letters case-sensitive.
#pragma once

namespace gw::shell {

// Parser state; the program keeps one for the whole process (g_optionParser).
struct OptionParser {
  int optionIndex = 1;                    // next argument to examine
  const char* clusterPosition = nullptr;  // current letter inside an argument such as /dr

  // The letter found, '?' for an unknown letter (the rest of that argument is skipped),
  // or -1 when option processing ends (argv[optionIndex] is then the first non-option).
  int GetOption(int argc, char** argv, const char* optionLetters);
};

extern OptionParser g_optionParser;

// Set to 1 by the option d; read by the certificate request.
extern int g_debugFlag;

// g_optionParser.GetOption.
int GetOption(int argc, char** argv, const char* optionLetters);

}  // namespace gw::shell
