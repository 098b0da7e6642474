// What a service hands back: a finished answer, or the text of a SOAP result that the
// router wraps (so a misbehaviour can still change the result before it is wrapped).
#pragma once

#include <string>
#include <variant>

#include "http_message.h"

namespace gw::relay {

struct SoapResult {
  std::string operation;
  std::string text;
};

using ServiceReply = std::variant<HttpAnswer, SoapResult>;

}  // namespace gw::relay
