#include "exchange_fixture.h"

#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/socket.h"
#include "shell/trace_log.h"

namespace conntest_test {

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) saved_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (saved_) {
    setenv(name_.c_str(), saved_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ExchangeTest::ExchangeTest() {
  machine_.WriteRegistry(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]\n"
      "\"CoreServer\"=\"core.example.test\"\n");
  TraceLog::Process().SetPath(machine_.Path("test.log").c_str());
}

void ExchangeTest::UseRelay(const std::string& address) {
  relay_.reset();
  relay_.emplace("GATEWRIGHT_RELAY", address);
}

std::vector<std::string> ExchangeTest::LogLines() const {
  static const std::regex timeStamp(
      R"(^[A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} )");
  std::vector<std::string> lines;
  std::istringstream log(machine_.ReadFile("test.log"));
  for (std::string line; std::getline(log, line);) {
    lines.push_back(std::regex_replace(line, timeStamp, "", std::regex_constants::format_first_only));
  }
  return lines;
}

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

}  // namespace conntest_test
