// The fixtures of the renderer's tests: a catalog in a fake machine, and a connection test
// whose diagnostic file the test writes itself in the machine's temp folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "conntest/connection_test_exchange.h"
#include "diagnostics/diagnostic_render.h"
#include "diagnostics/message_catalog.h"
#include "support/captured_trace.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/scripted_server.h"

namespace gw::diagnostics {

// Base fixture for the renderer's tests: it writes one English catalog named "r" into the fake
// machine's "cat" folder and points the catalog there, so RenderLine can resolve its entries. The
// entries give a plain text, a value reference, an entry that embeds itself, a reference to an
// absent name and a value used three times.
class Render : public ::testing::Test {
 protected:
  Render() {
    machine_.WriteFile("cat/enu-r.strings.xml",
                       "<identifiers>"
                       "<string id='r.plain'>Plain text</string>"
                       "<string id='r.value'>v is %v%</string>"
                       "<string id='r.self'>%r.self:embedded%</string>"
                       "<string id='r.miss'>[%missing%]</string>"
                       "<string id='r.long'>%v%%v%%v%</string>"
                       "</identifiers>");
    catalog_.SetCatalogFolder(machine_.Path("cat"));
  }
  // The rendered line, or "(null)".
  std::string Line(const std::string& line, int number = 1) {
    const std::string_view rendered = RenderLine(catalog_, line, number);
    // An empty view counts as no rendering, so a line that renders to nothing and a failed line
    // both read "(null)".
    return rendered.empty() ? "(null)" : std::string(rendered);
  }

  test_support::FakeMachine machine_;
  // Members are built in declaration order, so machine_ exists before its path is handed to the
  // trace.
  test_support::CapturedTrace trace_{machine_.Path("trace.log")};
  MessageCatalog catalog_;
};

// Adds a connection test whose request, with diagnostic level 1, goes to a scripted server that
// answers 500; SetUp sends the request, and TearDown reads the answer, so the exchange is always
// finished.
class RenderFile : public Render {
 protected:
  void SetUp() override {
    test_.SetSizes(1, 2);
    test_.SetDiagnostic(1);
    ASSERT_TRUE(test_.SendTestRequest());
    // The diagnostic file's path is made from the client's local port: port 50123 gives
    // "tmp/cvgh50123.diag".
    file_ = "tmp/cvgh" + std::to_string(test_.GetLocalPort()) + ".diag";
  }
  void TearDown() override { test_.ReadTestResponse(); }
  bool RenderNow(std::string& text) {
    // The folder ends in a slash and the language is "enu", so this reads the "r" catalog written
    // by Render's constructor.
    return RenderDiagFileIn(test_, machine_.Path("cat/"), "enu", text);
  }

  test_support::ScriptedServer server_{{{.answer = {"HTTP/1.1 500 No\r\n\r\n"}}}};
  // Declared after server_ and before test_: the server's address exists when the variable is set,
  // and the variable is set before the connection test is built.
  test_support::ScopedEnvironment relay_{"GATEWRIGHT_RELAY", server_.Address().c_str()};
  conntest::ConnectionTest test_;
  std::string file_;
};

}  // namespace gw::diagnostics
