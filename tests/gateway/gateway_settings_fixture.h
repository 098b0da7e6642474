// The settings tests' fake machine: an agent registered at <root>/agent/, its settings
// file, and what every file the settings code writes must be.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../xml/xml_test_util.h"
#include "gateway/gateway_settings.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/this_system.h"

namespace gw::gateway {

constexpr const char* kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr const char* kSettingsFile = "agent/tbxroot/broker/broker.conf.xml";

inline std::string Broker(const std::string& content) {
  return std::string(kDeclaration) + "<broker>" + content + "</broker>";
}

// A fake machine whose agent service is registered at <root>/agent/.
class GatewaySettingsTest : public testing::Test {
 protected:
  GatewaySettingsTest() {
    machine_.WriteRegistry(
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]\n"
        "\"ImagePath\"=\"\\\"" + machine_.Path("agent/agentsvc") + "\\\" --service\"\n");
    machine_.MakeFolder("agent/tbxroot/broker");
    g_gatewaySettings = GatewaySettings{};
  }

  void SetSettings(const char* ip, const char* host, const char* proxy, const char* user,
                   const char* password, ConnectionRoute route) {
    GatewaySettings& s = g_gatewaySettings;
    std::snprintf(s.ipAddress, sizeof s.ipAddress, "%s", ip);
    std::snprintf(s.hostName, sizeof s.hostName, "%s", host);
    std::snprintf(s.proxy, sizeof s.proxy, "%s", proxy);
    std::snprintf(s.proxyUser, sizeof s.proxyUser, "%s", user);
    std::snprintf(s.proxyPassword, sizeof s.proxyPassword, "%s", password);
    s.route = route;
  }

  // Every file the settings code writes must be well-formed XML, readable and writable by
  // its owner and by nobody outside its group, and leave no temporary behind.
  void ExpectWrittenFileSound() {
    EXPECT_FALSE(machine_.Exists(std::string(kSettingsFile) + ".new"));
    // xmllint, the second opinion on well-formedness, is a Linux program, and permission
    // bits are Linux's.
    if (test_support::RunsOnWindows()) return;
    const auto lint = xml::RunXmllint(machine_.Path(kSettingsFile));
    EXPECT_EQ(lint.status, 0) << lint.output;
    using std::filesystem::perms;
    const auto permissions = std::filesystem::status(machine_.Path(kSettingsFile)).permissions();
    EXPECT_EQ(permissions & (perms::owner_read | perms::owner_write),
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(permissions & perms::others_all, perms::none);
  }

  // The permission bits of the settings file.
  std::filesystem::perms Permissions() const {
    return std::filesystem::status(machine_.Path(kSettingsFile)).permissions() &
           std::filesystem::perms::all;
  }

  test_support::FakeMachine machine_;
  test_support::CapturedTrace trace_{machine_.Path("trace.log")};
};

}  // namespace gw::gateway
