// The little SOAP 1.1 the core's services need: finding an element's text in a request,
// naming the operation, and building result and fault answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http_message.h"

namespace gw::relay {

// Text between the first "<element>" and the last "</element>" (letter case ignored), as it
// stands: a certificate request is embedded unescaped and may itself hold '<' or '&'.
std::optional<std::string_view> ElementText(std::string_view xml, std::string_view element);

// The operation a SOAP request calls: from "SOAPAction" (quotes and the service namespace
// removed), else the name of the first element inside the body. Empty when neither is there.
std::string SoapOperation(const HttpRequest& request);

// '<', '>', '&' and '"' as entities, so the text fits element content and quoted values.
std::string XmlEscape(std::string_view text);

// 200 with "<operation>Response" holding "<operation>Result" with the escaped text.
HttpAnswer SoapResultAnswer(std::string_view operation, std::string_view resultText);
// 500 with a soap:Fault whose faultstring is the message.
HttpAnswer SoapFaultAnswer(std::string_view message);

}  // namespace gw::relay
