// The shared HTTP exchange: the two length rules, the bound on interim answers and the result
// cut between tags. The exchanges themselves are checked byte for byte by the tests of their
// three services.
#include "http/http_exchange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scripted_server.h"

namespace gw::http {

namespace {

// 64 MiB is 67108864. Both rules in the table accept this value and reject one more.
constexpr long kMaxLength = 64L * 1024 * 1024;

struct LengthCase {
  LengthRule rule;
  const char* text;
  bool taken;
  long value;
};

// LeadingNumber skips leading blanks and a plus sign and stops at the first non-digit. Under it,
// null, no number at all or a negative number is taken as 0. DigitsOnly accepts only a plain run
// of digits. Both reject values above the maximum, including ones too long for a long.
TEST(ParseContentLengthTest, BothRulesUpTo64MiB) {
  constexpr LengthRule kLeading = LengthRule::LeadingNumber;
  constexpr LengthRule kDigits = LengthRule::DigitsOnly;
  const LengthCase cases[] = {{kLeading, "0", true, 0},
                              {kLeading, "1234", true, 1234},
                              {kLeading, " \t42", true, 42},
                              {kLeading, "+1", true, 1},
                              {kLeading, "12abc", true, 12},
                              {kLeading, "1 2", true, 1},
                              {kLeading, "", true, 0},
                              {kLeading, "abc", true, 0},
                              {kLeading, "-1", true, 0},
                              {kLeading, "-99999999999999999999", true, 0},
                              {kLeading, nullptr, true, 0},
                              {kLeading, "67108864", true, 67108864},
                              {kLeading, "67108865", false, 0},
                              {kLeading, "99999999999999999999", false, 0},
                              {kDigits, "0", true, 0},
                              {kDigits, "1234", true, 1234},
                              {kDigits, " 42", false, 0},
                              {kDigits, "+1", false, 0},
                              {kDigits, "12abc", false, 0},
                              {kDigits, "", false, 0},
                              {kDigits, "-1", false, 0},
                              {kDigits, nullptr, false, 0},
                              {kDigits, "67108864", true, 67108864},
                              {kDigits, "67108865", false, 0},
                              {kDigits, "99999999999999999999", false, 0}};
  for (const LengthCase& c : cases) {
    const std::string shown = std::string(c.rule == kDigits ? "digits " : "leading ") +
                              (c.text != nullptr ? c.text : "(null)");
    // -7 is a sentinel: a rejected text must leave value untouched, so the check below expects -7
    // whenever taken is false.
    long value = -7;
    EXPECT_EQ(ParseContentLength(c.text, c.rule, kMaxLength, value), c.taken) << shown;
    EXPECT_EQ(value, c.taken ? c.value : -7) << shown;
  }
}

// 100 interim answers before the final one are read past under both rules; one more ends
// the exchange as failed with one trace line naming the limit.
TEST(ReadExchangeAnswerTest, InterimAnswersAreBoundedAt100) {
  // FakeMachine supplies the file path where each run's trace is captured.
  test_support::FakeMachine machine;
  for (const InterimRule rule : {InterimRule::Continue100, InterimRule::UntilLength}) {
    for (const int interim : {100, 101}) {
      const std::string name =
          std::to_string(interim) + (rule == InterimRule::Continue100 ? "-continue" : "-length");
      SCOPED_TRACE(name);
      test_support::CapturedTrace trace(machine.Path(name + ".log"));
      std::string answers;
      // interim is 100 or 101, so the final 200 answer comes either exactly at the bound or one
      // past it.
      for (int i = 0; i < interim; ++i) answers += "HTTP/1.1 100 Continue\r\n\r\n";
      answers += "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi";
      test_support::ScriptedServer server({{.answer = {answers},
                                            .when = test_support::AnswerWhen::AtOnce,
                                            .ending = test_support::Ending::Hold}});
      CHTTPSession session;
      ASSERT_EQ(session.StartSession(server.Address().c_str(), 30, nullptr, nullptr, nullptr),
                HTTP_OK);
      ExchangeOptions options;
      options.interimRule = rule;
      options.answerWaitSeconds = 30;
      // ReadExchangeAnswer returns true only when it reaches the final answer within the bound. At
      // 101 it returns false and writes the single trace line checked below.
      EXPECT_EQ(ReadExchangeAnswer(session, options), interim == 100);
      EXPECT_EQ(trace.Lines(), interim == 100
                                   ? std::vector<std::string>{}
                                   : std::vector<std::string>{
                                         "ReadExchangeAnswer() More than 100 interim answers"});
    }
  }
}

TEST(CutBetweenTagsTest, Table) {
  struct CutCase {
    const char* text;
    bool openFound;
    bool closeFound;
    const char* between;
  };
  // The open tag matches in any case, as "<r>" shows. The close tag is searched only after the
  // open one. When the open tag is missing, closeFound stays false as well.
  const CutCase cases[] = {
      {"<a><R>text</R></a>", true, true, "text"},
      {"<r>TEXT</R>", true, true, "TEXT"},
      {"<R></R>", true, true, ""},
      // A close tag in front of the open one does not end the result.
      {"</R><R>text</R>", true, true, "text"},
      {"<R>text", true, false, ""},
      {"text</R>", false, false, ""},
  };
  for (const CutCase& c : cases) {
    const std::string_view text(c.text);
    const TaggedText cut = CutBetweenTags(text, "<R>", "</R>");
    EXPECT_EQ(cut.openFound, c.openFound) << c.text;
    EXPECT_EQ(cut.closeFound, c.closeFound) << c.text;
    // start and end are offsets into text, with end at the first byte of the close tag. The span
    // between them is exactly what the tags enclose.
    if (cut.closeFound) {
      EXPECT_EQ(text.substr(cut.start, cut.end - cut.start), c.between) << c.text;
    }
  }
}

}  // namespace

}  // namespace gw::http
