// Tests of the command-line option parser.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw::shell {

namespace {

// One command line and what repeated GetOption calls on it must return.
struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  std::vector<int> results;            // every result up to and including the first -1
  int indexAfter;                      // optionIndex once processing ended
};

void PrintTo(const OptionCase& c, std::ostream* out) { *out << c.name; }

class GetOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(GetOptionTest, YieldsLettersInOrder) {
  const OptionCase& c = GetParam();
  // The arguments get the program name at index 0 and a trailing null, as main receives them.
  // storage owns the strings, so the char pointers in argv stay valid for the whole test.
  std::vector<std::string> storage = {"gatewright"};
  storage.insert(storage.end(), c.arguments.begin(), c.arguments.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  OptionParser parser;
  std::vector<int> results;
  // The guard caps the calls at 20, so a parser that never returns -1 fails the test instead of
  // looping forever.
  for (size_t guard = 0; guard < 20; ++guard) {
    results.push_back(parser.GetOption(argc, argv.data(), ":hdrt"));
    if (results.back() == -1) break;
  }
  EXPECT_EQ(results, c.results);
  // On the end, optionIndex names the first argument left unconsumed. A lone "-" or "--" is
  // consumed (index 2), but a bare word is not (index 1).
  EXPECT_EQ(parser.optionIndex, c.indexAfter);
}

// For example, in {"/xr", "/d"} the unknown x gives '?' and drops the rest of "/xr", so r is never
// yielded. Then "/d" gives 'd', and the index ends at 3. A ':' in an argument is never a letter,
// despite the leading colon in ":hdrt".
INSTANTIATE_TEST_SUITE_P(
    Cases, GetOptionTest,
    ::testing::Values(OptionCase{"NoArguments", {}, {-1}, 1},
                      OptionCase{"BareWordStopsUnconsumed", {"word", "/r"}, {-1}, 1},
                      OptionCase{"SingleDashEnds", {"-", "/r"}, {-1}, 2},
                      OptionCase{"DoubleDashEnds", {"--", "/r"}, {-1}, 2},
                      OptionCase{"TripleDashIsUnknownLetter", {"---"}, {'?', -1}, 2},
                      OptionCase{"SlashAndDashPrefixes", {"/d", "-r"}, {'d', 'r', -1}, 3},
                      OptionCase{"Cluster", {"/dr"}, {'d', 'r', -1}, 2},
                      OptionCase{"ClusterThenNextArgument", {"-dh", "/t"}, {'d', 'h', 't', -1}, 3},
                      OptionCase{"LettersAreCaseSensitive", {"/R"}, {'?', -1}, 2},
                      OptionCase{
                          "UnknownLetterSkipsRestOfArgument", {"/xr", "/d"}, {'?', 'd', -1}, 3},
                      OptionCase{"UnknownLetterInsideCluster", {"/dxr"}, {'d', '?', -1}, 2},
                      OptionCase{"LonePrefixIsUnknown", {"/", "/d"}, {'?', 'd', -1}, 3},
                      OptionCase{"ColonIsUnknown", {"/:d", "/r"}, {'?', 'r', -1}, 3},
                      OptionCase{"ColonInsideClusterEndsArgument", {"/d:r"}, {'d', '?', -1}, 2},
                      OptionCase{"ColonAfterFinishedArgument", {"/d", "/:"}, {'d', '?', -1}, 3},
                      OptionCase{"NonAsciiLetterIsUnknown", {"/\xe9r"}, {'?', -1}, 2},
                      OptionCase{"StopsAtFirstNonOption", {"/d", "100", "/r"}, {'d', -1}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetOptionTest, ProcessWideParserKeepsItsPlaceBetweenCalls) {
  std::string program = "gatewright", cluster = "/dh";
  char* argv[] = {program.data(), cluster.data(), nullptr};
  // The process-wide parser is reset first, because any earlier call could have moved its place.
  g_optionParser = OptionParser{};
  EXPECT_EQ(GetOption(2, argv, ":hdrt"), 'd');
  // The index already points past "/dh" while 'h' is still pending. The place inside the cluster
  // is kept apart from optionIndex, so the next call still yields 'h'.
  EXPECT_EQ(g_optionParser.optionIndex, 2);
  EXPECT_EQ(GetOption(2, argv, ":hdrt"), 'h');
  EXPECT_EQ(GetOption(2, argv, ":hdrt"), -1);
}

}  // namespace

}  // namespace gw::shell
