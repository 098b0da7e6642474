// The real widgets on the offscreen platform: the main window's keyboard navigation, its
// closing question, and the Working dialog while its workers write to it.
#include "ui/qt/main_window_widgets.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "conntest/test_exchange.h"
#include "enrol/enrolment_fixture.h"
#include "gateway/gateway_settings.h"
#include "recorded_dialog.h"
#include "relay/relay.h"
#include "shell/resource_module.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/scripted_message_boxes.h"
#include "tools/relay_fixture.h"
#include "ui/relay_diagnostics.h"
#include "ui/resource_ids.h"
#include "ui/working_logic.h"

namespace {

int g_argc = 1;
char g_name[] = "main_window_widgets_test";
char* g_argv[] = {g_name, nullptr};

// A diagnostic file the test writes line by line: busy until Finish, each rendering
// shows the lines written so far when there are new ones.
class GrowingDiagnostics : public WorkingDiagnostics {
 public:
  void Write(const std::string& line) {
    const std::lock_guard<std::mutex> guard(lock_);
    text_ += (text_.empty() ? "" : "\r\n") + line;  // lines joined by CR LF
  }
  void Finish() { busy_ = false; }
  bool WaitForFile(ConnectionTest&) override { return true; }
  bool Render(ConnectionTest&, std::string& text) override {
    const std::lock_guard<std::mutex> guard(lock_);
    if (text_.size() == shown_) return false;
    shown_ = text_.size();
    text = text_;
    return true;
  }
  bool IsBusy(ConnectionTest&) override { return busy_; }
  bool Delete(ConnectionTest&) override {
    ++deletes;
    return !busy_;
  }
  std::atomic<int> deletes{0};
  // Whether a rendering has taken every line written so far.
  bool AllRendered() {
    const std::lock_guard<std::mutex> guard(lock_);
    return shown_ == text_.size();
  }

 private:
  std::mutex lock_;
  std::string text_;
  std::size_t shown_ = 0;
  std::atomic<bool> busy_{true};
};

class MainWindowWidgetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { new QApplication(g_argc, g_argv); }

  void SetUp() override {
    g_gatewaySettings = GatewaySettings{};
    window_ = MainWindow::Create({&ProgramResourceModule(), &test_,
                                 [](const char*, const char*) { return 0u; }, Diagnostics()});
    ASSERT_NE(window_, nullptr);
    hook_ = std::make_unique<KeyFilterHook>(*window_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    hook_.reset();
    window_.reset();
    WaitForWorkingThreads();
  }

  // What the Working dialog renders.
  virtual std::shared_ptr<WorkingDiagnostics> Diagnostics() { return diagnostics_; }

  QWidget* Focus() const { return QApplication::focusWidget(); }
  QWidget* PageControl(int page, int id) const { return window_->Page(page)->Control(id); }
  QWidget* TabBar() const { return window_->Tabs()->tabBar(); }
  void Tab() { QTest::keyClick(Focus(), Qt::Key_Tab); }
  void BackTab() { QTest::keyClick(Focus(), Qt::Key_Backtab, Qt::ShiftModifier); }

  test_support::FakeMachine machine_;
  ConnectionTest test_;
  std::shared_ptr<GrowingDiagnostics> diagnostics_ = std::make_shared<GrowingDiagnostics>();
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<KeyFilterHook> hook_;
};

TEST_F(MainWindowWidgetsTest, TabWalksThroughTheCertificatePageAndOutOfIt) {
  TabBar()->setFocus();
  Tab();
  EXPECT_EQ(Focus(), PageControl(0, IDC_USER));
  Tab();
  EXPECT_EQ(Focus(), PageControl(0, IDC_PASSWORD));
  Tab();
  EXPECT_EQ(Focus(), PageControl(0, IDC_SEND));
  Tab();
  EXPECT_EQ(Focus(), PageControl(0, IDC_TEST));
  Tab();  // the last tab stop of the page: out to the control after the tab control
  EXPECT_EQ(Focus(), window_->Control(IDC_CLOSE));
  Tab();  // round the window's own controls
  EXPECT_EQ(Focus(), TabBar());
  BackTab();
  EXPECT_EQ(Focus(), window_->Control(IDC_CLOSE));
}

TEST_F(MainWindowWidgetsTest, ShiftTabLeavesThePageBackwardsForTheWindowItself) {
  TabBar()->setFocus();
  Tab();
  Tab();
  BackTab();
  EXPECT_EQ(Focus(), PageControl(0, IDC_USER));
  BackTab();  // nothing precedes the tab control: the window itself
  EXPECT_EQ(Focus(), window_.get());
  Tab();
  EXPECT_EQ(Focus(), TabBar());
}

TEST_F(MainWindowWidgetsTest, TabOnTheGatewayPageStopsAtItsLastEnabledStop) {
  window_->Tabs()->setCurrentIndex(1);
  EXPECT_EQ(window_->CurrentPage(), window_->Page(1));
  TabBar()->setFocus();
  Tab();
  EXPECT_EQ(Focus(), PageControl(1, IDC_GATEWAY_NAME));
  for (int id : {IDC_GATEWAY_ADDRESS, IDC_PROXY_ADDRESS, IDC_PROXY_PORT, IDC_PROXY_USER,
                 IDC_PROXY_PASSWORD, IDC_ROUTE_DYNAMIC, IDC_ROUTE_DIRECT, IDC_ROUTE_GATEWAY}) {
    Tab();
    EXPECT_EQ(Focus(), PageControl(1, id)) << id;
  }
  Tab();  // Update is disabled until something changed
  EXPECT_EQ(Focus(), window_->Control(IDC_CLOSE));

  BackTab();
  EXPECT_EQ(Focus(), TabBar());
  BackTab();
  EXPECT_EQ(Focus(), window_->Control(IDC_CLOSE));
}

TEST_F(MainWindowWidgetsTest, ControlsAreNamedForScreenReaders) {
  EXPECT_EQ(PageControl(0, IDC_USER)->accessibleName(), "Corvane user:");
  EXPECT_EQ(PageControl(0, IDC_PASSWORD)->accessibleName(), "Password:");
  EXPECT_EQ(PageControl(1, IDC_GATEWAY_ADDRESS)->accessibleName(), "Gatehouse IP Address:");
  EXPECT_EQ(PageControl(1, IDC_PROXY_PORT)->accessibleName(), "Port:");
  QAccessibleInterface* send = QAccessible::queryAccessibleInterface(PageControl(0, IDC_SEND));
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send->text(QAccessible::Name), "Send");
  QAccessibleInterface* note =
      QAccessible::queryAccessibleInterface(PageControl(0, IDC_CERTIFICATE_NOTE));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(QAccessible::Name),
            "Note:  The client certificate is not present.  Select Send to retrieve a "
            "certificate.");
}

TEST_F(MainWindowWidgetsTest, ClosingWithUnsavedSettingsAsksFirst) {
  ScriptedMessageBoxes boxes;
  boxes.Answer(platform::MessageBoxAnswer::Cancel);
  boxes.Answer(platform::MessageBoxAnswer::Ok);
  window_->Tabs()->setCurrentIndex(1);
  auto* name = static_cast<QLineEdit*>(PageControl(1, IDC_GATEWAY_NAME));
  QTest::keyClicks(name, "gate.example");
  EXPECT_TRUE(PageControl(1, IDC_UPDATE)->isEnabled());

  static_cast<QPushButton*>(window_->Control(IDC_CLOSE))->click();
  EXPECT_TRUE(window_->isVisible());  // Cancel keeps it
  EXPECT_STREQ(g_gatewaySettings.hostName, "");
  int exitCode = -1;
  window_->SetClosedHandler([&exitCode](int code) { exitCode = code; });
  window_->close();                    // the close box asks as well
  EXPECT_FALSE(window_->isVisible());  // OK quits without saving
  EXPECT_EQ(exitCode, 0);
  EXPECT_STREQ(g_gatewaySettings.hostName, "");
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(MainWindowWidgetsTest, EscOnTheGatewayPageMarksItChanged) {
  window_->Tabs()->setCurrentIndex(1);
  PageControl(1, IDC_GATEWAY_NAME)->setFocus();
  QTest::keyClick(Focus(), Qt::Key_Escape);
  EXPECT_TRUE(window_->Unsaved().changed);
  EXPECT_TRUE(PageControl(1, IDC_UPDATE)->isEnabled());
}

TEST_F(MainWindowWidgetsTest, SendRefusesInputButKeepsTheWindowGoing) {
  const ScriptedMessageBoxes boxes;
  QLineEdit* user = nullptr;
  std::atomic<int> ticks{0};
  bool waitCursor = false;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    QTest::keyClicks(user, "x");  // refused while the request runs
    waitCursor = QApplication::overrideCursor() != nullptr &&
                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  });
  std::string seenUser;
  hook_.reset();
  window_ = MainWindow::Create({&ProgramResourceModule(), &test_,
                                [&](const char* name, const char*) {
                                  seenUser = name;
                                  // The window's thread keeps running its timers meanwhile.
                                  while (ticks < 3) std::this_thread::yield();
                                  return 5u;
                                },
                                diagnostics_});
  hook_ = std::make_unique<KeyFilterHook>(*window_);
  window_->show();
  user = static_cast<QLineEdit*>(PageControl(0, IDC_USER));
  user->setText("operator");
  timer.start(20);
  static_cast<QPushButton*>(PageControl(0, IDC_SEND))->click();
  timer.stop();

  EXPECT_EQ(seenUser, "operator");
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(waitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(user->text(), "operator");
  EXPECT_EQ(boxes.Shown(),
            std::vector<std::string>{"Corvane Gatehouse|User name or password was invalid."});
}

// Processes events until `condition` holds, at most `timeoutMs`; whether it held.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

// Runs `check` inside the Working dialog once it is up, after Test was pressed.
void WithWorkingDialog(MainWindow& window, const std::function<void(QWidget&)>& check) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    ran = true;
    if (!WaitFor([] { return QApplication::activeModalWidget() != nullptr; })) {
      ADD_FAILURE() << "no Working dialog";
      return;
    }
    check(*QApplication::activeModalWidget());
  });
  static_cast<QPushButton*>(window.Page(0)->Control(IDC_TEST))->click();
  EXPECT_TRUE(ran);
}

TEST_F(MainWindowWidgetsTest, WorkingDialogTextGrowsLiveThenShowsTheVerdict) {
  WithWorkingDialog(*window_, [this](QWidget& dialog) {
    auto* text = dialog.findChild<QPlainTextEdit*>("control1019");
    auto* label = dialog.findChild<QLabel*>("control1022");
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_TRUE(text && label && close);
    EXPECT_EQ(label->text(), "Working...");
    EXPECT_TRUE(WaitFor([close] { return close->isEnabled(); }));
    for (int line = 1; line <= 4; ++line) {
      diagnostics_->Write("line " + std::to_string(line));
      const QString expected = QStringLiteral("line %1").arg(line);
      EXPECT_TRUE(WaitFor([&] { return text->toPlainText().endsWith(expected); }));
      EXPECT_EQ(label->text(), "Working...");
    }
    EXPECT_EQ(text->toPlainText().toStdString(), "line 1\nline 2\nline 3\nline 4");
    diagnostics_->Finish();
    // No relay answered: the request never went out, so the verdict is Failure.
    EXPECT_TRUE(WaitFor([label] { return label->text() == "Failure"; }));
    close->click();
  });
  EXPECT_EQ(diagnostics_->deletes, 1);
}

TEST_F(MainWindowWidgetsTest, CloseWhileTheFileIsStillWrittenLeavesTheWorkerHarmless) {
  WithWorkingDialog(*window_, [this](QWidget& dialog) {
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(WaitFor([close] { return close->isEnabled(); }));
    diagnostics_->Write("first");
    auto* text = dialog.findChild<QPlainTextEdit*>("control1019");
    EXPECT_TRUE(WaitFor([text] { return text->toPlainText() == "first"; }));
    close->click();
  });
  EXPECT_EQ(diagnostics_->deletes, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The renderer still runs; what it shows now goes nowhere.
  diagnostics_->Write("second");
  EXPECT_TRUE(WaitFor([this] { return diagnostics_->AllRendered(); }));
  diagnostics_->Finish();
  WaitForWorkingThreads();
  QCoreApplication::processEvents();
}

// The Working dialog against the stand-in relay, which spreads writing the diagnostic
// record of a test over three seconds, rendered with the shipped catalogs.
class WorkingDialogWithRelayTest : public MainWindowWidgetsTest {
 protected:
  void SetUp() override {
    RelayConfig config;
    config.listen = "127.0.0.1:0";
    config.tempFolder = machine_.Path("tmp");
    config.diagDurationMs = 3000;
    std::string error;
    relay_ = Relay::Start(config, relayLog_.Log(), error);
    ASSERT_TRUE(relay_) << error;
    relayAddress_ = std::make_unique<test_support::ScopedEnvironment>("GATEWRIGHT_RELAY",
                                                                      relay_->Address().c_str());
    enrol_test::LayOutAgent(machine_, {.coreServer = relay_->Address()});
    MainWindowWidgetsTest::SetUp();
  }
  std::shared_ptr<WorkingDiagnostics> Diagnostics() override { return relayDiagnostics_; }
  void TearDown() override {
    MainWindowWidgetsTest::TearDown();
    relay_.reset();
  }

  // The diagnostic files in the machine's temp folder.
  int DiagnosticFiles() const {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(machine_.Path("tmp"))) {
      count += entry.path().extension() == ".diag";
    }
    return count;
  }

  LogRecorder relayLog_;
  std::unique_ptr<Relay> relay_;
  std::unique_ptr<test_support::ScopedEnvironment> relayAddress_;
  std::shared_ptr<WorkingDiagnostics> relayDiagnostics_ = MakeRelayDiagnostics();
};

TEST_F(WorkingDialogWithRelayTest, TextGrowsWhileTheRelayWritesThenTheVerdict) {
  std::vector<QString> texts;
  WithWorkingDialog(*window_, [&](QWidget& dialog) {
    auto* text = dialog.findChild<QPlainTextEdit*>("control1019");
    auto* label = dialog.findChild<QLabel*>("control1022");
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_TRUE(text && label && close);
    // Every text shown until the verdict, as the user sees them one after the other.
    EXPECT_TRUE(WaitFor(
        [&] {
          if (!text->toPlainText().isEmpty() &&
              (texts.empty() || texts.back() != text->toPlainText())) {
            texts.push_back(text->toPlainText());
            EXPECT_TRUE(close->isEnabled());
          }
          return label->text() != "Working...";
        },
        15000));
    EXPECT_EQ(label->text(), "Success");
    close->click();
  });
  ASSERT_GE(texts.size(), 2u);  // it grew while the relay wrote
  for (std::size_t i = 1; i < texts.size(); ++i) {
    EXPECT_TRUE(texts[i].startsWith(texts[i - 1].trimmed())) << texts[i].toStdString();
  }
  // Rendered through the catalog: no raw identifiers are left.
  EXPECT_FALSE(texts.back().contains("internal.httpbase")) << texts.back().toStdString();
  EXPECT_EQ(DiagnosticFiles(), 0);  // Close deleted it
}

TEST_F(WorkingDialogWithRelayTest, CloseWhileTheRelayStillWritesDeletesTheFile) {
  WithWorkingDialog(*window_, [&](QWidget& dialog) {
    auto* text = dialog.findChild<QPlainTextEdit*>("control1019");
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_TRUE(text && close);
    EXPECT_TRUE(WaitFor([&] { return close->isEnabled() && !text->toPlainText().isEmpty(); }));
    EXPECT_TRUE(relayDiagnostics_->IsBusy(test_));
    close->click();
  });
  EXPECT_EQ(DiagnosticFiles(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  WaitForWorkingThreads();  // the workers end on their own, touching nothing that went
  QCoreApplication::processEvents();
}

}  // namespace
