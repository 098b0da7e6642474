// The SOAP text the core's services read and write.
#include "soap_text.h"

#include "http/core_services.h"

namespace gw::relay {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
constexpr std::string_view kBodyStart = "<soap:Body>";
constexpr std::string_view kEnvelopeEnd = "</soap:Body></soap:Envelope>";

// The body content goes in exactly as given, so callers must escape any text inside it. The
// reserve is the exact final length, so the appends never reallocate.
HttpAnswer SoapAnswer(int status, std::string_view bodyContent) {
  const std::string_view envelopeTag = http::kSoapEnvelopeTag;
  std::string body;
  body.reserve(kDeclaration.size() + envelopeTag.size() + kBodyStart.size() + bodyContent.size() +
               kEnvelopeEnd.size());
  body.append(kDeclaration).append(envelopeTag).append(kBodyStart).append(bodyContent);
  body.append(kEnvelopeEnd);
  return TextAnswer(status, "text/xml; charset=utf-8", std::move(body));
}

}  // namespace

// The opening tag must match "<element>" exactly, so one carrying attributes is not found. The
// loop steps past each closing match, so end settles on the last one: in "<a>x</a>y</a>", element
// "a" gives "x</a>y". With no closing tag after the opening one, the result is nullopt.
std::optional<std::string_view> ElementText(std::string_view xml, std::string_view element) {
  // Appended, not "<" + ...: g++ 12 warns falsely (-Wrestrict) on that form at -O3.
  const std::string open = std::string("<").append(element).append(">");
  const std::string close = std::string("</").append(element).append(">");
  std::size_t start = FindNoCase(xml, open);
  if (start == std::string_view::npos) return std::nullopt;
  start += open.size();
  std::size_t end = std::string_view::npos;
  for (std::size_t at = FindNoCase(xml, close, start); at != std::string_view::npos;
       at = FindNoCase(xml, close, at + 1)) {
    end = at;
  }
  if (end == std::string_view::npos) return std::nullopt;
  return xml.substr(start, end - start);
}

// A header of "\"ns/Upload\"" loses its quotes and everything up to the last '/', leaving
// "Upload". An empty header, or one ending in '/', leaves an empty name and falls through to the
// body.
std::string SoapOperation(const HttpRequest& request) {
  if (const std::string* action = request.Header("SOAPAction")) {
    std::string_view name = *action;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = name.substr(1, name.size() - 2);
    }
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (!name.empty()) return std::string(name);
  }
  // The next '<' after ":Body" opens the first child element. Its name runs up to whitespace, '/'
  // or '>', so "<m:Upload>" gives "m:Upload" with its prefix kept.
  std::string_view body = request.body;
  std::size_t bodyTag = FindNoCase(body, ":Body");
  if (bodyTag == std::string_view::npos) return {};
  std::size_t open = body.find('<', bodyTag);
  if (open == std::string_view::npos) return {};
  std::size_t end = body.find_first_of(" \t\r\n/>", open + 1);
  if (end == std::string_view::npos) return {};
  return std::string(body.substr(open + 1, end - open - 1));
}

// Single quotes are left as they are, so the result suits double-quoted values only. The reserve
// is only a lower bound, since each entity grows the text.
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The operation becomes element names unescaped; only resultText is escaped. "Upload" yields
// "<UploadResponse ...><UploadResult>…</UploadResult></UploadResponse>".
HttpAnswer SoapResultAnswer(std::string_view operation, std::string_view resultText) {
  const std::string op(operation);
  return SoapAnswer(200, "<" + op + "Response xmlns=\"" + http::kServiceNamespace + "\"><" + op +
                             "Result>" + XmlEscape(resultText) + "</" + op + "Result></" + op +
                             "Response>");
}

// The faultcode is always soap:Server, whatever the message says.
HttpAnswer SoapFaultAnswer(std::string_view message) {
  return SoapAnswer(500, "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" +
                             XmlEscape(message) + "</faultstring></soap:Fault>");
}

}  // namespace gw::relay
