// The connection-test tests' shared fixture.
#include "exchange_fixture.h"


#include "platform/socket.h"

namespace gw::conntest {

// Builds the shared connection-test fixture and the canned core-server answers that the tests hand
// to a scripted server. The constructor writes a registry file into the fake machine that names
// the core server, and UseRelay sets the relay environment variable. GoodAnswer nests
// SoapAnswerBody inside HttpAnswer, so its Content-Length is taken from the body's own size.
// DeadAddress returns a loopback port that was just closed.
ExchangeTest::ExchangeTest() {
  machine_.WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\n"
      "\"CoreServer\"=\"core.example.test\"\n");
}

void ExchangeTest::UseRelay(const std::string& address) {
  // Resetting first destroys any earlier ScopedEnvironment before the new one is built, so a
  // second call replaces the first.
  relay_.reset();
  relay_.emplace("GATEWRIGHT_RELAY", address.c_str());
}

std::vector<std::string> ExchangeTest::LogLines() const { return trace_.Lines(); }

std::string HttpAnswer(const std::string& statusLine, const std::string& body) {
  return statusLine + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string SoapAnswerBody(const std::string& result, const std::string& openTag,
                           const std::string& closeTag) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soap:Body><CVTestResponse>" +
         openTag + result + closeTag + "</CVTestResponse></soap:Body></soap:Envelope>";
}

std::string GoodAnswer(const std::string& result) {
  return HttpAnswer("HTTP/1.1 200 OK", SoapAnswerBody(result));
}

std::string DeadAddress() {
  unsigned short port = 0;
  const platform::SocketHandle listener = platform::ListenOnLoopback(port);
  platform::CloseSocketHandle(listener);
  return "127.0.0.1:" + std::to_string(port);
}

}  // namespace gw::conntest
