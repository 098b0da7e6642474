// One HTTP exchange with a body, as the certificate request by SOAP, the SOAP test
// exchange and the upload share it: send the head and the body, read the answer past
// interim ones, read a body of "Content-Length" bytes, cut a result between two tags.
// What differs between those services (the length rule, the waits, which answers are
// interim, the 401 handling, every trace line) is named in ExchangeOptions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "http/http_session.h"

namespace gw::http {

// How a "Content-Length" value is read.
enum class LengthRule {
  // As atol reads it: leading white space, an optional '+', the digits up to the first
  // other character; 0 when there are none (no digits, a minus sign, null).
  LeadingNumber,
  // Decimal digits only, at least one; anything else is refused.
  DigitsOnly,
};

// Which answers come before the final one.
enum class InterimRule {
  // An answer below 100, or up to 202 without a "Content-Length", is interim; the final
  // answer is one up to 202 with a length (success) or one above 202 (failure).
  UntilLength,
  // Only 100 is interim, its body (when it names a length) read and dropped; 200 to 202
  // are success and everything else failure.
  Continue100,
};

// Per-service choices. A fixed trace line is a text; a line with values is a function of
// the service that writes it with TraceLog::Printf, so that the compiler checks its format
// against the values. A null one is not written.
struct ExchangeOptions {
  LengthRule lengthRule = LengthRule::LeadingNumber;
  long maxBodyLength = 0;          // a longer body is refused, not held or waited for
  InterimRule interimRule = InterimRule::UntilLength;
  int answerWaitSeconds = 0;       // each wait for an answer's status line and headers
  int bodyWaitSeconds = -1;        // each wait for a piece of a body (-1: the session's)
  long bodyPieceSize = 0;          // most bytes asked of one read (0: the rest)
  bool closeOnSendFailure = false; // close the session when the request did not go out

  void (*requestResultLine)(int code) = nullptr;             // SendRequest's, always
  const char* requestFailedLine = nullptr;                   // when SendRequest failed
  void (*writeResultLine)(int code) = nullptr;               // Write's, always
  const char* writeFailedLine = nullptr;                     // when Write failed
  void (*answerLine)(int code, int status) = nullptr;        // each ReadResponse
  void (*answerFailedLine)(int code, int status) = nullptr;  // no usable final answer
  const char* noLengthLine = nullptr;                        // an interim answer without a length
  void (*refusedLengthLine)(const char* value) = nullptr;    // the refused value
  void (*bodyReadLine)(int code, int count) = nullptr;       // each Read of the body
  const char* bodyFailedLine = nullptr;                      // the body did not arrive whole
};

// The body size `text` gives under `rule`; false, with `length` untouched, when the rule
// refuses it or it exceeds `maxLength`.
bool ParseContentLength(const char* text, LengthRule rule, long maxLength, long& length);

// Sends the request head and then `body` (together when they fit one send); HTTP_OK or
// the failing step's result.
int SendExchangeRequest(CHTTPSession& session, const char* target, const char* const* names,
                        const char* const* values, std::string_view body,
                        const ExchangeOptions& options);

// The final answer after the interim ones. True when it is a success; `unauthorized` (when
// given) is set when any answer had status 401, `timedOut` (when given) when a wait for
// the answer ran out with nothing arrived.
bool ReadExchangeAnswer(CHTTPBase& session, const ExchangeOptions& options,
                        bool* unauthorized = nullptr, bool* timedOut = nullptr);

// Reads the body of "Content-Length" bytes of the current answer into `body`; `timedOut`
// (when given) is set when a wait for a piece of it ran out with nothing arrived.
bool ReadExchangeBody(CHTTPBase& session, const ExchangeOptions& options, std::string& body,
                      bool* timedOut = nullptr);

// Where the text between `openTag` and the first `closeTag` after it lies in `text`,
// tags compared without regard to letter case.
struct TaggedText {
  bool openFound = false;
  bool closeFound = false;
  std::size_t start = 0;  // just after the open tag
  std::size_t end = 0;    // at the close tag
};
TaggedText CutBetweenTags(std::string_view text, std::string_view openTag,
                          std::string_view closeTag);

}  // namespace gw::http
