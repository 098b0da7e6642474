// The shared HTTP exchange: sending, the interim answers, the body, the tagged result.
#include "http/http_exchange.h"

#include <new>

#include "platform/text.h"
#include "shell/trace_log.h"

namespace gw::http {

namespace {

// The most interim answers one request may get before its final one. Real servers send
// one "100 Continue" at most.
constexpr int kMaxInterimAnswers = 100;

// Writes one optional trace line: a fixed text, or the service's line with its values.
void Trace(const char* line) {
  if (line != nullptr) shell::TraceLog::Printf(shell::LOG_STAMPED_LINE, "%s", line);
}
template <typename... Parameters, typename... Values>
void Trace(void (*line)(Parameters...), Values... values) {
  if (line != nullptr) line(values...);
}

// Notes a read that ended because nothing arrived within its wait.
void NoteTimeOut(int code, bool* timedOut) {
  if (code == HTTP_NO_DATA && timedOut != nullptr) *timedOut = true;
}

// Reads `length` bytes of the answer's body, all kept in `body` or (null) dropped.
bool ReadBodyBytes(CHTTPBase& session, const ExchangeOptions& options, long length,
                   std::string* body, bool* timedOut) {
  std::string piece;
  try {
    if (body != nullptr) {
      body->resize(static_cast<std::size_t>(length));
    } else {
      piece.resize(static_cast<std::size_t>(options.bodyPieceSize > 0 ? options.bodyPieceSize
                                                                      : 256));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  long received = 0;
  while (received < length) {
    long ask = length - received;
    if (options.bodyPieceSize > 0 && ask > options.bodyPieceSize) ask = options.bodyPieceSize;
    char* into = body != nullptr ? body->data() + received : piece.data();
    if (body == nullptr && ask > static_cast<long>(piece.size())) ask = static_cast<long>(piece.size());
    int count = 0;
    const int code = session.Read(into, static_cast<int>(ask), &count, options.bodyWaitSeconds);
    Trace(options.bodyReadLine, code, count);
    NoteTimeOut(code, timedOut);
    if (code != HTTP_OK) return false;
    received += count;
  }
  return true;
}

// The length of the current answer's body; false when it is refused.
bool AnswerLength(CHTTPBase& session, const ExchangeOptions& options, long& length) {
  const char* text = session.GetHeader("Content-Length");
  if (!ParseContentLength(text, options.lengthRule, options.maxBodyLength, length)) {
    Trace(options.refusedLengthLine, text != nullptr ? text : "");
    return false;
  }
  return true;
}

}  // namespace

bool ParseContentLength(const char* text, LengthRule rule, long maxLength, long& length) {
  long value = 0;
  if (rule == LengthRule::DigitsOnly) {
    if (text == nullptr || *text == '\0') return false;
    for (const char* p = text; *p != '\0'; ++p) {
      if (*p < '0' || *p > '9') return false;
      value = value * 10 + (*p - '0');
      if (value > maxLength) return false;
    }
  } else if (text != nullptr) {
    while (platform::IsWhiteSpace(*text)) ++text;
    // A minus sign is not read past: a negative length gives an empty body.
    if (*text == '+') ++text;
    for (; *text >= '0' && *text <= '9'; ++text) {
      value = value * 10 + (*text - '0');
      if (value > maxLength) return false;
    }
  }
  length = value;
  return true;
}

int SendExchangeRequest(CHTTPSession& session, const char* target, const char* const* names,
                        const char* const* values, std::string_view body,
                        const ExchangeOptions& options) {
  int writeCode = HTTP_OK;
  int code = session.SendRequestWithBody("POST", target, names, values, body, writeCode);
  Trace(options.requestResultLine, code);
  if (code != HTTP_OK) {
    Trace(options.requestFailedLine);
    if (options.closeOnSendFailure) session.Close(0);
    return code;
  }
  code = writeCode;
  Trace(options.writeResultLine, code);
  if (code != HTTP_OK) {
    Trace(options.writeFailedLine);
    if (options.closeOnSendFailure) session.Close(0);
  }
  return code;
}

bool ReadExchangeAnswer(CHTTPBase& session, const ExchangeOptions& options, bool* unauthorized,
                        bool* timedOut) {
  for (int answers = 1;; ++answers) {
    // A peer that sends interim answers one after the other would otherwise keep the
    // exchange (and its trace lines) going for ever.
    if (answers > kMaxInterimAnswers + 1) {
      shell::TraceLog::Printf(shell::LOG_STAMPED_LINE,
                              "ReadExchangeAnswer() More than %d interim answers",
                              kMaxInterimAnswers);
      return false;
    }
    int status = 0;
    const int code = session.ReadResponse(&status, options.answerWaitSeconds);
    Trace(options.answerLine, code, status);
    NoteTimeOut(code, timedOut);
    if (code == HTTP_OK && status == 401 && unauthorized != nullptr) *unauthorized = true;
    if (options.interimRule == InterimRule::Continue100) {
      if (code != HTTP_OK) return false;
      if (status != 100) return status >= 200 && status <= 202;
      if (session.GetHeader("Content-Length") == nullptr) {
        Trace(options.noLengthLine);
        continue;
      }
      long length = 0;
      if (!AnswerLength(session, options, length) ||
          !ReadBodyBytes(session, options, length, nullptr, timedOut)) {
        return false;
      }
      continue;
    }
    if (code == HTTP_OK && status <= 202 &&
        (status < 100 || session.GetHeader("Content-Length") == nullptr)) {
      continue;
    }
    if (code != HTTP_OK || status > 202) {
      Trace(options.answerFailedLine, code, status);
      return false;
    }
    return true;
  }
}

bool ReadExchangeBody(CHTTPBase& session, const ExchangeOptions& options, std::string& body,
                      bool* timedOut) {
  long length = 0;
  if (!AnswerLength(session, options, length)) return false;
  if (!ReadBodyBytes(session, options, length, &body, timedOut)) {
    Trace(options.bodyFailedLine);
    return false;
  }
  return true;
}

TaggedText CutBetweenTags(std::string_view text, std::string_view openTag,
                          std::string_view closeTag) {
  TaggedText cut;
  const std::size_t open = platform::FindNoCase(text, openTag);
  if (open == std::string_view::npos) return cut;
  cut.openFound = true;
  cut.start = open + openTag.size();
  // The close tag is looked for after the open tag: one standing in front of it would
  // otherwise make the rest of the text pass for the result.
  const std::size_t close = platform::FindNoCase(text, closeTag, cut.start);
  if (close == std::string_view::npos) return cut;
  cut.closeFound = true;
  cut.end = close;
  return cut;
}

}  // namespace gw::http
