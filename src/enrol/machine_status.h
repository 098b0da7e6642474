// What this machine has for the agent's gateway access, gathered without contacting
// anything and without changing any file: the client certificate and how it fits the key,
// the request and key files, the gateway settings, the core server, the device id, the
// trace log. Plain facts; the command line formats them.
#pragma once

#include <cstdint>
#include <string>

#include "enrol/certificate_check.h"

namespace gw::enrol {

struct GatewayFacts {
  std::string host;
  std::string ipAddress;
  std::string proxy;  // address and port as typed; its credentials are never shown
  std::string route;  // "dynamic", "gateway" or "direct"
};

struct MachineStatus {
  std::int64_t now = 0;  // seconds since 1970 (UTC) when gathered
  std::string certificatePath;
  bool certificatePresent = false;
  CertificateCheck check;  // meaningful when the certificate is present
  bool requestPresent = false;
  bool keyPresent = false;
  GatewayFacts gateway;
  std::string coreServer;  // empty when the registry names none
  bool deviceIdFound = false;
  std::string logPath;
  bool logWritable = false;
  // Present, readable, belonging to the key and valid now; else `problem` says why.
  bool usable = false;
  std::string problem;
};

MachineStatus GatherMachineStatus();

// Whole days from `now` until the certificate expires (negative once it has), rounded
// down.
std::int64_t DaysLeft(const CertificateCheck& check, std::int64_t now);

// True when the certificate is usable and stays valid for more than `days` days: a
// renewal can wait.
bool CertificateGoodFor(const MachineStatus& status, int days);

}  // namespace gw::enrol
