// The relay's deliberate misbehaviours.
#include "misbehaviour.h"

#include <charconv>

namespace gw::relay {

namespace {

// One row of the table that ParseMisbehaviour scans. takesArgument allows a ":N" suffix and
// needsArgument makes it required. defaultArgument is used when the suffix is absent, and
// maxArgument is the inclusive upper bound; the lower bound is zero in every row.
struct ModeName {
  std::string_view name;
  MisbehaviourKind kind;
  bool takesArgument;
  bool needsArgument;
  long defaultArgument;
  long maxArgument;
};

// These values are the ones shown in parentheses in MisbehaviourUsage, so the usage text must
// change along with them.
constexpr long kDefaultInterimBody = 300;
constexpr long kDefaultBadStatus = 601;
constexpr long kDefaultFillerHeaders = 31;

// Names are matched case-insensitively, so they must differ regardless of case. Only "slow" needs
// its argument: "slow" alone is rejected, while "slow:250" waits 250 ms. "bad-status:1000" is
// rejected by its bound of 999.
constexpr ModeName kModes[] = {
    {"none", MisbehaviourKind::None, false, false, 0, 0},
    {"interim-100", MisbehaviourKind::Interim100, false, false, 0, 0},
    {"interim-100-length", MisbehaviourKind::Interim100WithLength, true, false, kDefaultInterimBody,
     1'000'000},
    {"unauthorised", MisbehaviourKind::Unauthorised, false, false, 0, 0},
    {"server-error", MisbehaviourKind::ServerError, false, false, 0, 0},
    {"no-length", MisbehaviourKind::NoContentLength, false, false, 0, 0},
    {"short-result", MisbehaviourKind::ShortResult, false, false, 0, 0},
    // A status line keeps three digits, so the client's own range check is what is tried.
    {"bad-status", MisbehaviourKind::StatusOutOfRange, true, false, kDefaultBadStatus, 999},
    {"many-headers", MisbehaviourKind::ManyHeaders, true, false, kDefaultFillerHeaders, 10'000},
    {"close-midway", MisbehaviourKind::CloseMidway, false, false, 0, 0},
    {"slow", MisbehaviourKind::Slow, true, true, 0, 3'600'000},
    {"silent", MisbehaviourKind::Silent, false, false, 0, 0},
    {"endless-interim", MisbehaviourKind::EndlessInterim, false, false, 0, 0},
    {"endless-head", MisbehaviourKind::EndlessHead, false, false, 0, 0},
};

// The status is printed as decimal without any range check, e.g. (601, "OK") gives "HTTP/1.1 601
// OK\r\n". An empty reason leaves a trailing space.
std::string StatusLine(int status, std::string_view reason) {
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
}

// Produces the header lines only; the caller adds the blank line that ends the head.
// Content-Length is the body's byte count, e.g. "Content-Length: 12" for a 12-byte body. With it
// left out, only the close marks the end of the body.
std::string HeaderLines(const HttpAnswer& answer, bool withLength, bool closing) {
  std::string head;
  for (const HttpHeader& h : answer.headers) head += h.name + ": " + h.value + "\r\n";
  if (withLength) head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  if (closing) head += "Connection: close\r\n";
  return head;
}

}  // namespace

std::optional<Misbehaviour> ParseMisbehaviour(std::string_view text) {
  // Without a colon, find gives npos and the whole text becomes the name.
  std::string_view name = text.substr(0, text.find(':'));
  for (const ModeName& mode : kModes) {
    if (!EqualsNoCase(name, mode.name)) continue;
    Misbehaviour result{mode.kind, mode.defaultArgument};
    // No suffix means the row's default argument stands.
    if (name.size() == text.size()) {
      if (mode.needsArgument) return std::nullopt;
      return result;
    }
    std::string_view number = text.substr(name.size() + 1);
    // "name:" with nothing after it, or a number given to a mode without an argument, is rejected.
    if (!mode.takesArgument || number.empty()) return std::nullopt;
    // from_chars accepts no leading '+' or whitespace. Trailing characters fail the end check. A
    // parsed "-5" fails the lower bound. "many-headers:0" is accepted and adds no filler.
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), result.argument);
    if (ec != std::errc() || end != number.data() + number.size() || result.argument < 0 ||
        result.argument > mode.maxArgument) {
      return std::nullopt;
    }
    return result;
  }
  // The name matches no row.
  return std::nullopt;
}

std::string_view MisbehaviourUsage() {
  return "  none                   answer properly (the default)\n"
         "  interim-100            a 100 answer without length before the real answer\n"
         "  interim-100-length[:N] a 100 answer with an N-byte body (300) before the real one\n"
         "  unauthorised           401 instead of serving the request\n"
         "  server-error           500 instead of serving the request\n"
         "  no-length              the real answer without Content-Length, then close\n"
         "  short-result           the SOAP result one character short\n"
         "  bad-status[:N]         the real answer with status N (601)\n"
         "  many-headers[:N]       N filler headers (31) after the real headers\n"
         "  close-midway           close the connection after half of the body\n"
         "  slow:MS                answer after MS milliseconds\n"
         "  silent                 never answer; hold the connection until the client goes\n"
         "  endless-interim        100 answers one after the other until the client goes\n"
         "  endless-head           the status line, then header lines until the client goes\n";
}

// Silent is included, but its caller must deal with it before asking ReplacementAnswer, which
// would otherwise give it the 500.
bool ReplacesHandling(const Misbehaviour& mode) {
  return mode.kind == MisbehaviourKind::Unauthorised ||
         mode.kind == MisbehaviourKind::ServerError || mode.kind == MisbehaviourKind::Silent;
}

HttpAnswer ReplacementAnswer(const Misbehaviour& mode) {
  if (mode.kind == MisbehaviourKind::Unauthorised) {
    HttpAnswer answer = TextAnswer(401, "text/plain", "credentials refused\n");
    answer.headers.push_back({"WWW-Authenticate", "Basic realm=\"core\""});
    return answer;
  }
  // Every kind other than Unauthorised, not only ServerError, gets this 500.
  return TextAnswer(500, "text/plain", "internal error\n");
}

AfterAnswer WriteAnswer(HttpConnection& connection, const HttpAnswer& answer,
                        const Misbehaviour& mode) {
  const long argument = mode.argument;
  // The endless modes never send the real answer. They loop only while Pause(0) returns true, stop
  // at the first failed write, and always abort the connection afterwards.
  if (mode.kind == MisbehaviourKind::EndlessInterim || mode.kind == MisbehaviourKind::EndlessHead) {
    // Sends until the client gives up (the write fails) or the relay stops.
    std::string wire;
    if (mode.kind == MisbehaviourKind::EndlessHead) {
      // EndlessHead sends the real status line once and then never ends the head.
      wire = StatusLine(answer.status, answer.reason);
      if (!connection.Write(wire)) return AfterAnswer::Close;
    }
    // i numbers the filler lines from 1: "X-Filler-1: 1", "X-Filler-2: 2", and so on.
    for (long i = 1; connection.Pause(0); ++i) {
      wire = mode.kind == MisbehaviourKind::EndlessInterim
                 ? StatusLine(100, ReasonPhrase(100)) + "\r\n"
                 : "X-Filler-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
      if (!connection.Write(wire)) break;
    }
    connection.Abort();
    return AfterAnswer::Close;
  }
  switch (mode.kind) {
    case MisbehaviourKind::Slow:
      // The parser's bound of 3,600,000 keeps the cast to int exact. A false Pause closes the
      // connection without any answer.
      if (!connection.Pause(static_cast<int>(argument))) return AfterAnswer::Close;
      break;
    case MisbehaviourKind::Interim100:
      if (!connection.Write(StatusLine(100, ReasonPhrase(100)) + "\r\n")) return AfterAnswer::Close;
      break;
    case MisbehaviourKind::Interim100WithLength: {
      // With 300, this sends "Content-Length: 300", the blank line, then 300 'x' bytes, all ahead
      // of the real answer.
      std::string interim = StatusLine(100, ReasonPhrase(100)) +
                            "Content-Length: " + std::to_string(argument) + "\r\n\r\n" +
                            std::string(static_cast<std::size_t>(argument), 'x');
      if (!connection.Write(interim)) return AfterAnswer::Close;
      break;
    }
    default:
      break;
  }

  // no-length drops Content-Length and adds "Connection: close", because the end of the body is
  // then marked only by the close.
  const bool noLength = mode.kind == MisbehaviourKind::NoContentLength;
  const bool cut = mode.kind == MisbehaviourKind::CloseMidway;
  // Only the number changes; the real reason phrase stays, e.g. "HTTP/1.1 601 OK".
  const int status =
      mode.kind == MisbehaviourKind::StatusOutOfRange ? static_cast<int>(argument) : answer.status;
  std::string wire = StatusLine(status, answer.reason) + HeaderLines(answer, !noLength, noLength);
  if (mode.kind == MisbehaviourKind::ManyHeaders) {
    // many-headers:31 appends X-Filler-1 through X-Filler-31 after the answer's own headers.
    for (long i = 1; i <= argument; ++i) {
      wire += "X-Filler-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n";
    }
  }
  wire += "\r\n";
  // Half is rounded down, while Content-Length still gives the full size: a 9-byte body sends 4
  // bytes under "Content-Length: 9".
  wire += cut ? std::string_view(answer.body).substr(0, answer.body.size() / 2) : answer.body;
  if (!connection.Write(wire)) return AfterAnswer::Close;
  // The abort is what ends the message in both modes, so the connection cannot be kept.
  if (noLength || cut) {
    connection.Abort();
    return AfterAnswer::Close;
  }
  return AfterAnswer::KeepOpen;
}

}  // namespace gw::relay
