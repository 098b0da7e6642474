// Ways the relay can answer wrongly on purpose, so that the client's handling of a faulty
// relay or core can be tried: chosen for every request by --misbehave, or for one request
// by the header "X-Standin-Misbehave".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http_connection.h"
#include "http_message.h"

namespace gw::relay {

inline constexpr const char* kMisbehaveHeader = "X-Standin-Misbehave";

enum class MisbehaviourKind {
  None,
  Interim100,            // "interim-100": a bare 100 answer before the real one
  Interim100WithLength,  // "interim-100-length[:N]": a 100 answer with an N-byte body first
  Unauthorised,          // "unauthorised": 401 instead of serving the request
  ServerError,           // "server-error": 500 instead of serving the request
  NoContentLength,       // "no-length": the real answer without Content-Length, then close
  ShortResult,           // "short-result": the SOAP result one character short
  StatusOutOfRange,      // "bad-status[:N]": the real answer with status N
  ManyHeaders,           // "many-headers[:N]": N filler headers after the real ones
  CloseMidway,           // "close-midway": close after half of the body
  Slow,                  // "slow:MS": answer after MS milliseconds
  Silent,                // "silent": never answer; hold the connection until the peer goes
  EndlessInterim,        // "endless-interim": 100 answers one after the other, never the real one
  EndlessHead,           // "endless-head": the real status line, then header lines without end
};

struct Misbehaviour {
  MisbehaviourKind kind = MisbehaviourKind::None;
  long argument = 0;
};

// "name" or "name:number" as listed above; nullopt for anything else.
std::optional<Misbehaviour> ParseMisbehaviour(std::string_view text);
// The mode names with their arguments, for the usage text.
std::string_view MisbehaviourUsage();

// Whether the mode takes the place of serving the request at all.
bool ReplacesHandling(const Misbehaviour& mode);
// The answer that such a mode gives instead (not for Silent).
HttpAnswer ReplacementAnswer(const Misbehaviour& mode);

enum class AfterAnswer { KeepOpen, Close };

// Sends the answer as the mode prescribes. Close when the connection cannot carry another
// request (write failed, no length, cut short, or stopping).
AfterAnswer WriteAnswer(HttpConnection& connection, const HttpAnswer& answer,
                        const Misbehaviour& mode);

}  // namespace gw::relay
