// Tests of the gateway information page's logic.
#include "ui/gateway_page_logic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "recorded_dialog.h"
#include "ui/resource_ids.h"

namespace gw::ui {

namespace {

// g_saveResult is what the injected save returns and g_saves counts its calls; both are globals,
// so the fixture constructor resets them before every test. Any non-zero result acts as a failed
// save.
int g_saveResult = 0;
int g_saves = 0;
int RecordSave() {
  ++g_saves;
  return g_saveResult;
}

// strncpy leaves no terminator when the text fills the field, so the last byte is always set to
// '\0'; longer text is cut to kGatewayTextSize - 1 bytes.
void SetField(char (&field)[gateway::kGatewayTextSize], const std::string& text) {
  std::strncpy(field, text.c_str(), gateway::kGatewayTextSize - 1);
  field[gateway::kGatewayTextSize - 1] = '\0';
}

class GatewayPageLogicTest : public ::testing::Test {
 protected:
  // Wiring the handler sends the page's clicks and typing to logic_.OnCommand; typing counts as a
  // command too, as the change-flag test shows.
  GatewayPageLogicTest() {
    g_saveResult = 0;
    g_saves = 0;
    page_.SetCommandHandler([this](int id, int code) { logic_.OnCommand(id, code); });
  }

  // The proxy and route must be set before logic_.Start, which reads them into the page. The route
  // is taken as int so tests can pass values outside the enum, such as 7 or -1.
  void Start(const std::string& proxy = "", int route = gateway::ROUTE_DYNAMIC) {
    SetField(settings_.proxy, proxy);
    settings_.route = static_cast<gateway::ConnectionRoute>(route);
    logic_.Start();
  }

  bool UpdateEnabled() const { return page_.IsEnabled(IDC_UPDATE); }

  RecordedDialog page_{{IDC_GATEWAY_NAME, IDC_GATEWAY_ADDRESS, IDC_PROXY_ADDRESS, IDC_PROXY_PORT,
                        IDC_PROXY_USER, IDC_PROXY_PASSWORD},
                       {IDC_ROUTE_DYNAMIC, IDC_ROUTE_DIRECT, IDC_ROUTE_GATEWAY}};
  // No controls of its own; Update writes the gateway name or address here.
  RecordedDialog certificatePage_{{}, {}};
  UnsavedSettings unsaved_;
  gateway::GatewaySettings settings_{};
  GatewayPageLogic logic_{page_, certificatePage_, unsaved_, settings_, RecordSave};
};

// Filling the fields during Start does not count as an edit: Update stays disabled and
// unsaved_.changed stays false.
TEST_F(GatewayPageLogicTest, StartFillsTheFieldsAndStartsClean) {
  SetField(settings_.hostName, "gate.example");
  SetField(settings_.ipAddress, "192.0.2.7");
  SetField(settings_.proxyUser, "puser");
  SetField(settings_.proxyPassword, "ppass");
  Start("proxy.example:3128");

  EXPECT_EQ(page_.Text(IDC_GATEWAY_NAME), "gate.example");
  EXPECT_EQ(page_.Text(IDC_GATEWAY_ADDRESS), "192.0.2.7");
  EXPECT_EQ(page_.Text(IDC_PROXY_USER), "puser");
  EXPECT_EQ(page_.Text(IDC_PROXY_PASSWORD), "ppass");
  EXPECT_FALSE(UpdateEnabled());
  EXPECT_FALSE(unsaved_.changed);
}

// Text before the first colon is the address and the rest is the port, so "a:b:c" gives "a" and
// "b:c". A proxy with no colon shows neither field. Each row uses a fresh page and logic.
TEST_F(GatewayPageLogicTest, StoredProxySplitsAtItsFirstColon) {
  const struct {
    const char* proxy;
    const char* address;
    const char* port;
  } rows[] = {
      {"proxy.example:3128", "proxy.example", "3128"},
      {"proxy.example", "", ""},
      {":3128", "", "3128"},
      {"proxy.example:", "proxy.example", ""},
      {"a:b:c", "a", "b:c"},
      {"", "", ""},
  };
  for (const auto& row : rows) {
    RecordedDialog page({IDC_PROXY_ADDRESS, IDC_PROXY_PORT}, {});
    UnsavedSettings unsaved;
    GatewayPageLogic logic(page, certificatePage_, unsaved, settings_, RecordSave);
    SetField(settings_.proxy, row.proxy);
    logic.Start();
    EXPECT_EQ(page.Text(IDC_PROXY_ADDRESS), row.address) << row.proxy;
    EXPECT_EQ(page.Text(IDC_PROXY_PORT), row.port) << row.proxy;
  }
}

// The dynamic and gateway routes check their own buttons; any other value, such as 7 or -1, checks
// the direct button.
TEST_F(GatewayPageLogicTest, SavedRouteChecksItsRadioButton) {
  const struct {
    int route;
    int radio;
  } rows[] = {{gateway::ROUTE_DYNAMIC, IDC_ROUTE_DYNAMIC},
              {gateway::ROUTE_GATEWAY, IDC_ROUTE_GATEWAY},
              {gateway::ROUTE_DIRECT, IDC_ROUTE_DIRECT},
              {7, IDC_ROUTE_DIRECT},
              {-1, IDC_ROUTE_DIRECT}};
  for (const auto& row : rows) {
    Start("", row.route);
    EXPECT_TRUE(page_.IsChecked(row.radio)) << row.route;
  }
}

// The change flag and Update after a sequence of commands, from a clean page whose saved
// route is given.
TEST_F(GatewayPageLogicTest, ChangeFlagFollowsEditsAndRadioButtons) {
  const struct {
    const char* name;
    int route;
    std::vector<int> clicks;  // 0: typing into the gateway name
    bool changed;
  } rows[] = {
      {"nothing", gateway::ROUTE_DYNAMIC, {}, false},
      {"saved radio again", gateway::ROUTE_DYNAMIC, {IDC_ROUTE_DYNAMIC}, false},
      {"saved gateway radio again", gateway::ROUTE_GATEWAY, {IDC_ROUTE_GATEWAY}, false},
      {"saved direct radio again", gateway::ROUTE_DIRECT, {IDC_ROUTE_DIRECT}, false},
      {"unknown route counts as dynamic", 7, {IDC_ROUTE_DYNAMIC}, false},
      {"another radio", gateway::ROUTE_DYNAMIC, {IDC_ROUTE_GATEWAY}, true},
      {"another and back", gateway::ROUTE_DYNAMIC, {IDC_ROUTE_DIRECT, IDC_ROUTE_DYNAMIC}, true},
      {"typing", gateway::ROUTE_DYNAMIC, {0}, true},
      {"typing then saved radio", gateway::ROUTE_GATEWAY, {0, IDC_ROUTE_GATEWAY}, true},
      {"Esc on the page", gateway::ROUTE_DYNAMIC, {IDCANCEL}, true},
  };
  for (const auto& row : rows) {
    Start("", row.route);
    for (int click : row.clicks) {
      if (click == 0) {
        page_.Type(IDC_GATEWAY_NAME, "typed");
      } else {
        page_.Click(click);
      }
    }
    EXPECT_EQ(unsaved_.changed, row.changed) << row.name;
    EXPECT_EQ(UpdateEnabled(), row.changed) << row.name;
  }
}

// Address and port are joined with ':'. An empty port leaves "address:", an empty address drops
// the port, and the result is cut to 255 bytes: 250 + 1 + 5 = 256, so ":31280" is stored as
// ":3128".
TEST_F(GatewayPageLogicTest, UpdateJoinsTheProxy) {
  const std::string longAddress(255, 'a');
  const struct {
    std::string address;
    std::string port;
    std::string proxy;
  } rows[] = {
      {"proxy.example", "3128", "proxy.example:3128"},
      {"proxy.example", "", "proxy.example:"},
      {"", "3128", ""},  // a port without an address is dropped
      {"", "", ""},
      {longAddress, "3128", longAddress},  // the record holds 255 bytes
      {std::string(250, 'b'), "31280", std::string(250, 'b') + ":3128"},
  };
  for (const auto& row : rows) {
    Start("old.example:80");
    page_.Type(IDC_PROXY_ADDRESS, row.address);
    page_.Type(IDC_PROXY_PORT, row.port);
    page_.Click(IDC_UPDATE);
    EXPECT_EQ(settings_.proxy, row.proxy) << row.address << " " << row.port;
  }
}

// One Update stores every field and the route, copies the name to the certificate page, saves once
// and clears the change. Later radio clicks followed by Update switch the stored route each time.
TEST_F(GatewayPageLogicTest, UpdateStoresEveryFieldAndTheRoute) {
  Start("", gateway::ROUTE_DYNAMIC);
  page_.Type(IDC_GATEWAY_NAME, "gate.example");
  page_.Type(IDC_GATEWAY_ADDRESS, "192.0.2.7");
  page_.Type(IDC_PROXY_USER, "puser");
  page_.Type(IDC_PROXY_PASSWORD, "ppass");
  page_.Click(IDC_ROUTE_GATEWAY);
  page_.Click(IDC_UPDATE);

  EXPECT_STREQ(settings_.hostName, "gate.example");
  EXPECT_STREQ(settings_.ipAddress, "192.0.2.7");
  EXPECT_STREQ(settings_.proxyUser, "puser");
  EXPECT_STREQ(settings_.proxyPassword, "ppass");
  EXPECT_EQ(settings_.route, gateway::ROUTE_GATEWAY);
  EXPECT_EQ(certificatePage_.Text(IDC_GATEWAY), "gate.example");
  EXPECT_EQ(g_saves, 1);
  EXPECT_FALSE(unsaved_.changed);
  EXPECT_FALSE(UpdateEnabled());

  page_.Click(IDC_ROUTE_DIRECT);
  page_.Click(IDC_UPDATE);
  EXPECT_EQ(settings_.route, gateway::ROUTE_DIRECT);
  page_.Click(IDC_ROUTE_DYNAMIC);
  page_.Click(IDC_UPDATE);
  EXPECT_EQ(settings_.route, gateway::ROUTE_DYNAMIC);
}

// With the name emptied, the certificate page falls back to the address, as its own Start does.
TEST_F(GatewayPageLogicTest, UpdateWithoutNameShowsTheAddressOnTheCertificatePage) {
  SetField(settings_.hostName, "gate.example");
  Start();
  page_.Type(IDC_GATEWAY_NAME, "");
  page_.Type(IDC_GATEWAY_ADDRESS, "192.0.2.7");
  page_.Click(IDC_UPDATE);
  EXPECT_EQ(certificatePage_.Text(IDC_GATEWAY), "192.0.2.7");
}

// A failed save still changes the settings in memory, but the change flag and Update stay set so
// the user can try again; a later successful save clears both.
TEST_F(GatewayPageLogicTest, FailedSaveKeepsUpdateAndTheChangeButChangesTheSettings) {
  Start();
  g_saveResult = 1;
  page_.Type(IDC_GATEWAY_NAME, "gate.example");
  page_.Click(IDC_UPDATE);
  EXPECT_STREQ(settings_.hostName, "gate.example");
  EXPECT_TRUE(unsaved_.changed);
  EXPECT_TRUE(UpdateEnabled());

  g_saveResult = 0;
  page_.Click(IDC_UPDATE);
  EXPECT_FALSE(unsaved_.changed);
  EXPECT_FALSE(UpdateEnabled());
}

}  // namespace

}  // namespace gw::ui
