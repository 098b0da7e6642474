// Parsing the command line of gatewright-relay.
#include "relay_options.h"

#include <charconv>
#include <optional>

namespace gw::relay {

namespace {

// One hour, the upper bound for each millisecond option.
constexpr int kMaxMilliseconds = 3'600'000;

// A whole decimal number from lowest to highest; nullopt for anything else.
std::optional<int> Number(std::string_view text, int lowest, int highest) {
  // "250" gives 250. "250ms", " 250", "+250" and "" give nullopt. "-1" parses but falls below a
  // lowest of 0 or 1.
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < lowest ||
      value > highest) {
    return std::nullopt;
  }
  return value;
}

// 0 is allowed here, so delivery and diagnostic pacing can be turned off.
std::optional<int> Milliseconds(std::string_view text) { return Number(text, 0, kMaxMilliseconds); }

// A value that goes into a "[CVFW]" line must not break it.
bool FitsOnOneLine(std::string_view text) {
  // An empty value is rejected as well as one carrying CR or LF.
  return text.find_first_of("\r\n") == std::string_view::npos && !text.empty();
}

// Either --user or --password creates the credentials. Giving only one still makes the secure path
// check them, with the other field left at its default.
Credentials& CredentialsOf(RelayConfig& config) {
  if (!config.credentials) config.credentials = Credentials{};
  return *config.credentials;
}

}  // namespace

// Options are applied left to right, and a repeated option overwrites the earlier value. --help
// does not stop parsing, so a later bad option still fails the whole call.
bool ParseRelayOptions(const std::vector<std::string_view>& arguments, RelayOptions& options,
                       std::string& error) {
  RelayConfig& config = options.config;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    std::optional<std::string_view> inlineValue;
    if (std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // Help consumes no value, and an inline one such as "--help=x" is ignored.
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    std::string_view value;
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      error = "option " + std::string(name) + " needs a value";
      return false;
    }
    // These are declared inside the loop, so each conditional assignment below starts from empty.
    std::optional<int> ms;
    std::optional<int> days;
    std::optional<Misbehaviour> mode;
    std::optional<IssueKind> issue;
    // The plain string options accept any value, including an empty one.
    if (name == "--listen") {
      config.listen = value;
    } else if (name == "--user") {
      CredentialsOf(config).user = value;
    } else if (name == "--password") {
      CredentialsOf(config).password = value;
    } else if (name == "--ca-dir") {
      config.caDir = value;
    } else if (name == "--agent-folder") {
      config.agentFolder = value;
    } else if (name == "--temp-dir") {
      config.tempFolder = value;
    } else if (name == "--ready-file") {
      options.readyFile = value;
    } else if (name == "--delivery-delay-ms" && (ms = Milliseconds(value))) {
      config.deliveryDelayMs = *ms;
    } else if (name == "--diag-duration-ms" && (ms = Milliseconds(value))) {
      config.diagDurationMs = *ms;
    } else if (name == "--idle-timeout-ms" && (ms = Milliseconds(value)) && *ms > 0) {
      config.idleTimeoutMs = *ms;
    } else if (name == "--misbehave" && (mode = ParseMisbehaviour(value))) {
      config.misbehaviour = *mode;
    } else if (name == "--issue" && (issue = ParseIssueKind(value))) {
      config.issueKind = *issue;
    } else if (name == "--valid-days" && (days = Number(value, 1, kMaxValidDays))) {
      config.validDays = *days;
    } else if (name == "--broker-ip" && FitsOnOneLine(value)) {
      config.gateway.ipAddress = value;
    } else if (name == "--broker-host" && FitsOnOneLine(value)) {
      config.gateway.hostName = value;
    } else {
      // The value is echoed even for an unknown name, since every non-help option consumes one.
      error = "unknown option or bad value: " + std::string(name) + " " + std::string(value);
      return false;
    }
  }
  return true;
}

std::string RelayUsage() {
  return std::string(
             "usage: gatewright-relay [--listen HOST:PORT] [--user U --password P]\n"
             "                        [--ca-dir DIR] [--agent-folder DIR]\n"
             "                        [--delivery-delay-ms N] [--misbehave MODE]\n"
             "                        [--ready-file PATH] [--broker-ip A] [--broker-host H]\n"
             "                        [--idle-timeout-ms N] [--temp-dir DIR]\n"
             "                        [--diag-duration-ms N] [--issue KIND]\n"
             "                        [--valid-days N]\n"
             "\n"
             "A stand-in for the local gateway relay and the core server behind it.\n"
             "\n"
             "  --listen HOST:PORT     where to listen (127.0.0.1:9592); port 0 picks a free\n"
             "                         port. The address listened on is the first line of\n"
             "                         standard output once the relay is ready.\n"
             "  --user, --password     Basic credentials the secure path requires; without\n"
             "                         either, that path does not check credentials\n"
             "  --ca-dir DIR           keep the test CA (ca.crt, ca.key) there; an existing\n"
             "                         one is reused\n"
             "  --agent-folder DIR     deliver certificates of uploaded requests to\n"
             "                         DIR/tbxroot/broker/broker.crt\n"
             "  --delivery-delay-ms N  wait N ms before delivering (0)\n"
             "  --misbehave MODE       misbehave on every request; one request chooses its own\n"
             "                         with the header \"X-Standin-Misbehave: MODE\"\n"
             "  --ready-file PATH      also write the address listened on into PATH\n"
             "  --broker-ip, --broker-host  the gateway named in issued certificates\n"
             "                         (127.0.0.1, gatehouse.example.test)\n"
             "  --idle-timeout-ms N    close connections idle this long (30000)\n"
             "  --temp-dir DIR         where a request with \"CVDiagnostic: 1\" gets its record\n"
             "                         cvgh<client port>.diag, locked while being written\n"
             "                         ($GATEWRIGHT_SYSROOT/tmp, else /tmp; never created)\n"
             "  --diag-duration-ms N   spread the writing of such a record over N ms, one\n"
             "                         event at a time, so a watcher sees it grow (0)\n"
             "  --issue KIND           issue certificates that are valid (the default),\n"
             "                         expired, not-yet-valid, for an other-key or for an\n"
             "                         other-subject, to see how the client judges them\n"
             "  --valid-days N         issue certificates that are valid now for N days\n"
             "                         from an hour ago (365; 1 to 3650), to see a renewal\n"
             "\n"
             "Modes:\n") +
         std::string(MisbehaviourUsage()) +
         "\nEach request's request line is logged on standard error. SIGTERM or SIGINT stops.\n";
}

}  // namespace gw::relay
