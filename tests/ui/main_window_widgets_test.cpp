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
#include <QDialog>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "conntest/connection_test_exchange.h"
#include "enrol/enrolment_fixture.h"
#include "enrol/get_certificate.h"
#include "gateway/gateway_settings.h"
#include "machine_relay.h"
#include "recorded_dialog.h"
#include "relay/relay.h"
#include "shell/resource_module.h"
#include "platform/dynamic_library.h"
#include "support/fake_machine.h"
#include "support/scoped_environment.h"
#include "support/unaccepting_listener.h"
#include "support/scripted_message_boxes.h"
#include "tools/relay_fixture.h"
#include "ui/relay_diagnostics.h"
#include "ui/resource_ids.h"
#include "ui/qt/qt_message_box.h"
#include "ui/qt/toolkit_translation.h"
#include "ui/working_logic.h"

namespace gw::ui {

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
  bool WaitForFile(conntest::ConnectionTest&) override {
    std::unique_lock<std::mutex> guard(holdLock_);
    waiting = true;
    released_.wait(guard, [this] { return !held_; });
    waiting = false;
    return true;
  }
  // The file does not appear until released: Close stays disabled.
  void HoldTheFile() {
    const std::lock_guard<std::mutex> guard(holdLock_);
    held_ = true;
  }
  void ReleaseTheFile() {
    const std::lock_guard<std::mutex> guard(holdLock_);
    held_ = false;
    released_.notify_all();
  }
  std::atomic<bool> waiting{false};
  bool Render(conntest::ConnectionTest&, std::string& text) override {
    const std::lock_guard<std::mutex> guard(lock_);
    if (text_.size() == shown_) return false;
    shown_ = text_.size();
    text = text_;
    return true;
  }
  bool IsBusy(conntest::ConnectionTest&) override { return busy_; }
  bool Delete(conntest::ConnectionTest&) override {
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
  std::mutex holdLock_;
  std::condition_variable released_;
  bool held_ = false;
};

class MainWindowWidgetsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { new QApplication(g_argc, g_argv); }

  void SetUp() override {
    gateway::g_gatewaySettings = gateway::GatewaySettings{};
    OpenWindow([this](const enrol::CertificateRequestContext&, const char*, const char*) {
      ++requests_;
      return 0u;
    });
  }
  void TearDown() override {
    hook_.reset();
    window_.reset();
    WaitForWorkingThreads();
  }

  // An agent with a settings file that names nothing yet, for Update to save into.
  void LayOutSettingsFile() {
    enrol::LayOutAgent(machine_, {});
    machine_.WriteFile(std::string(enrol::kBrokerFolderOfAgent) + "broker.conf.xml",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><broker></broker>");
  }

  // Opens the window (again) with `getCertificate` for Send.
  void OpenWindow(CertificateRequest getCertificate) {
    hook_.reset();
    window_ = MainWindow::Create({&shell::ProgramResourceModule(), std::move(getCertificate),
                                  Diagnostics(), [this] { ++abandoned_; }});
    ASSERT_NE(window_, nullptr);
    hook_ = std::make_unique<KeyFilterHook>(*window_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // What the Working dialog renders.
  virtual std::shared_ptr<WorkingDiagnostics> Diagnostics() { return diagnostics_; }

  QWidget* Focus() const { return QApplication::focusWidget(); }
  QWidget* PageControl(int page, int id) const { return window_->Page(page)->Control(id); }
  QWidget* TabBar() const { return window_->Tabs()->tabBar(); }
  void Tab() { QTest::keyClick(Focus(), Qt::Key_Tab); }
  void BackTab() { QTest::keyClick(Focus(), Qt::Key_Backtab, Qt::ShiftModifier); }

  test_support::FakeMachine machine_;
  // No relay listens there: a test's request is refused at once.
  test_support::ScopedEnvironment noRelay_{"GATEWRIGHT_RELAY", "127.0.0.1:1"};
  std::shared_ptr<GrowingDiagnostics> diagnostics_ = std::make_shared<GrowingDiagnostics>();
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<KeyFilterHook> hook_;
  std::atomic<int> requests_{0};  // calls of the window's GetCertificate
  int abandoned_ = 0;             // requests abandoned by closing the window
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
  EXPECT_STREQ(gateway::g_gatewaySettings.hostName, "");
  int exitCode = -1;
  window_->SetClosedHandler([&exitCode](int code) { exitCode = code; });
  window_->close();                    // the close box asks as well
  EXPECT_FALSE(window_->isVisible());  // OK quits without saving
  EXPECT_EQ(exitCode, 0);
  EXPECT_STREQ(gateway::g_gatewaySettings.hostName, "");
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
  OpenWindow([&](const enrol::CertificateRequestContext&, const char* name, const char*) {
    seenUser = name;
    // The window's thread keeps running its timers meanwhile.
    while (ticks < 3) std::this_thread::yield();
    return 5u;
  });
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
    relay_ = std::make_unique<MachineRelay>(machine_, relayLog_.Log(), misbehaviour_,
                                            diagDurationMs_);
    ASSERT_TRUE(relay_->Get()) << relay_->Error();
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

  int diagDurationMs_ = 3000;
  relay::Misbehaviour misbehaviour_;
  relay::LogRecorder relayLog_;
  std::unique_ptr<MachineRelay> relay_;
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
    EXPECT_EQ(DiagnosticFiles(), 1);
    auto* label = dialog.findChild<QLabel*>("control1022");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Working...");  // the relay still writes for seconds
    close->click();
  });
  EXPECT_EQ(DiagnosticFiles(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  WaitForWorkingThreads();  // the workers end on their own, touching nothing that went
  QCoreApplication::processEvents();
}

// A relay whose answers take three seconds.
class SlowRelayTest : public WorkingDialogWithRelayTest {
 protected:
  SlowRelayTest() {
    misbehaviour_ = {relay::MisbehaviourKind::Slow, 3000};
    diagDurationMs_ = 0;
  }
};

// Test, Close while the answer is still awaited, and Test again: the second test runs
// on an exchange of its own and ends in Success, whatever the first one's reader does.
TEST_F(SlowRelayTest, TestAgainWhileTheFirstAnswerIsAwaitedEndsInSuccess) {
  WithWorkingDialog(*window_, [this](QWidget& dialog) {
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(relayLog_.WaitForLine("POST http://"));  // out; its answer takes seconds
    EXPECT_TRUE(WaitFor([close] { return close->isEnabled(); }));
    close->click();
  });
  WithWorkingDialog(*window_, [](QWidget& dialog) {
    auto* label = dialog.findChild<QLabel*>("control1022");
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_TRUE(label && close);
    EXPECT_TRUE(WaitFor([label] { return label->text() != "Working..."; }, 15000));
    EXPECT_EQ(label->text(), "Success");
    close->click();
  });
  EXPECT_TRUE(relayLog_.WaitForLine("POST http://", 2));
}

// A gateway that never takes the connection: the Working dialog is up while the
// request waits to go out, the window's thread keeps running, Close comes on soon, and
// closing abandons the request.
TEST_F(MainWindowWidgetsTest, TestAgainstAGatewayThatNeverAcceptsKeepsTheWindowGoing) {
  const test_support::UnacceptingListener gateway;
  ASSERT_FALSE(gateway.Address().empty());
  const test_support::ScopedEnvironment relay("GATEWRIGHT_RELAY", gateway.Address().c_str());
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(20);
  WithWorkingDialog(*window_, [&ticks](QWidget& dialog) {
    auto* label = dialog.findChild<QLabel*>("control1022");
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_TRUE(label && close);
    EXPECT_TRUE(WaitFor([close] { return !close->isEnabled(); }));  // off while it waits
    const int before = ticks;
    EXPECT_TRUE(WaitFor([close] { return close->isEnabled(); }));
    EXPECT_GT(ticks, before);
    EXPECT_EQ(label->text(), "Working...");  // the request has not gone out
    close->click();
  });
  // Closing cancelled the connect: the workers end without the system's minutes of
  // retrying.
  auto ended = std::async(std::launch::async, WaitForWorkingThreads);
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST_F(MainWindowWidgetsTest, EscDoesNotCloseTheWorkingDialogWhileCloseIsDisabled) {
  diagnostics_->HoldTheFile();
  WithWorkingDialog(*window_, [this](QWidget& dialog) {
    auto* close = dialog.findChild<QPushButton*>("control2");
    ASSERT_NE(close, nullptr);
    // The renderer waits for the file, and Close is off meanwhile.
    EXPECT_TRUE(WaitFor([&] { return diagnostics_->waiting.load() && !close->isEnabled(); }));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();  // the window manager's close request
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(diagnostics_->deletes, 0);
    diagnostics_->ReleaseTheFile();
    EXPECT_TRUE(WaitFor([close] { return close->isEnabled(); }));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(diagnostics_->deletes, 1);
  diagnostics_->Finish();
}

TEST_F(MainWindowWidgetsTest, WorkingDialogOpensCentredOnTheWindow) {
  window_->move(200, 150);
  WithWorkingDialog(*window_, [this](QWidget& dialog) {
    const QPoint offset = dialog.frameGeometry().center() - window_->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
    auto* close = dialog.findChild<QPushButton*>("control2");
    EXPECT_TRUE(WaitFor([close] { return close->isEnabled(); }));
    close->click();
  });
  diagnostics_->Finish();
}

TEST_F(MainWindowWidgetsTest, EnterPressesThePageDefaultButton) {
  LayOutSettingsFile();
  const ScriptedMessageBoxes boxes;
  auto* user = static_cast<QLineEdit*>(PageControl(0, IDC_USER));
  user->setFocus();
  QTest::keyClicks(user, "operator");
  QTest::keyClick(user, Qt::Key_Return);  // Send, the page's default button
  EXPECT_EQ(requests_, 1);
  EXPECT_EQ(boxes.Shown(),
            std::vector<std::string>{"Corvane Gatehouse|Successfully retrieved certificate."});

  window_->Tabs()->setCurrentIndex(1);
  auto* name = static_cast<QLineEdit*>(PageControl(1, IDC_GATEWAY_NAME));
  name->setFocus();
  QTest::keyClicks(name, "gate.example");
  QTest::keyClick(name, Qt::Key_Enter);  // Update
  EXPECT_STREQ(gateway::g_gatewaySettings.hostName, "gate.example");
  EXPECT_FALSE(window_->Unsaved().changed);
}

TEST_F(MainWindowWidgetsTest, TheWindowShowsTheSavedGatewaySettingsAtStart) {
  LayOutSettingsFile();
  std::strcpy(gateway::g_gatewaySettings.hostName, "saved.gate.example");
  std::strcpy(gateway::g_gatewaySettings.ipAddress, "192.0.2.7");
  std::strcpy(gateway::g_gatewaySettings.proxyUser, "proxy-user");
  ASSERT_EQ(gateway::SaveGatewayConfig(), 0);
  gateway::g_gatewaySettings = gateway::GatewaySettings{};
  OpenWindow([](const enrol::CertificateRequestContext&, const char*, const char*) { return 0u; });
  EXPECT_EQ(static_cast<QLabel*>(PageControl(0, IDC_GATEWAY))->text(), "saved.gate.example");
  EXPECT_EQ(static_cast<QLineEdit*>(PageControl(1, IDC_GATEWAY_NAME))->text(),
            "saved.gate.example");
  EXPECT_EQ(static_cast<QLineEdit*>(PageControl(1, IDC_GATEWAY_ADDRESS))->text(), "192.0.2.7");
  EXPECT_EQ(static_cast<QLineEdit*>(PageControl(1, IDC_PROXY_USER))->text(), "proxy-user");
}

// What an edit shows is what the page stores: at most 255 bytes, cut at a character.
TEST_F(MainWindowWidgetsTest, EditsHoldNoMoreThanThePageStores) {
  window_->Tabs()->setCurrentIndex(1);
  auto* name = static_cast<QLineEdit*>(PageControl(1, IDC_GATEWAY_NAME));
  name->setFocus();
  QTest::keyClicks(name, QString(300, QLatin1Char('h')));
  EXPECT_EQ(name->text().size(), 255);
  auto* user = static_cast<QLineEdit*>(PageControl(1, IDC_PROXY_USER));
  user->insert(QString(200, QChar(0x00E9)));  // pasted: 400 bytes of UTF-8
  EXPECT_EQ(user->text(), QString(127, QChar(0x00E9)));
  auto* password = static_cast<QLineEdit*>(PageControl(0, IDC_PASSWORD));
  password->insert(QString(90, QChar(0x20AC)));  // 270 bytes: 85 characters fit
  EXPECT_EQ(password->text().size(), 85);

  static_cast<QPushButton*>(PageControl(1, IDC_UPDATE))->click();
  EXPECT_EQ(QString::fromUtf8(gateway::g_gatewaySettings.hostName), name->text());
  EXPECT_EQ(QString::fromUtf8(gateway::g_gatewaySettings.proxyUser), user->text());
}

TEST_F(MainWindowWidgetsTest, ScreenReadersSeeADialogWithLabelledValues) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(window_.get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Dialog);
  EXPECT_EQ(window->text(QAccessible::Name), "Corvane Gatehouse");

  QAccessibleInterface* gateway =
      QAccessible::queryAccessibleInterface(PageControl(0, IDC_GATEWAY));
  ASSERT_NE(gateway, nullptr);
  QStringList labels;
  for (const auto& [other, relation] : gateway->relations(QAccessible::Label)) {
    labels << other->text(QAccessible::Name);
  }
  EXPECT_EQ(labels, QStringList{"Gatehouse:"});

  WithWorkingDialog(*window_, [this](QWidget& dialog) {
    auto* text = dialog.findChild<QPlainTextEdit*>("control1019");
    auto* label = dialog.findChild<QLabel*>("control1022");
    ASSERT_TRUE(text && label);
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(text);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->text(QAccessible::Name), "Working...");
    diagnostics_->Finish();
    EXPECT_TRUE(WaitFor([label] { return label->text() == "Failure"; }));
    EXPECT_EQ(area->text(QAccessible::Name), "Failure");  // named by its label as it stands
    static_cast<QPushButton*>(dialog.findChild<QPushButton*>("control2"))->click();
  });
}

// Closing the window while a certificate request runs asks first; OK abandons the
// request and closes, Cancel goes on waiting.
TEST_F(MainWindowWidgetsTest, ClosingWhileSendWaitsAsksWhetherToStop) {
  ScriptedMessageBoxes boxes;
  boxes.Answer(platform::MessageBoxAnswer::Cancel);
  boxes.Answer(platform::MessageBoxAnswer::Ok);
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  OpenWindow([&](const enrol::CertificateRequestContext&, const char*, const char*) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return release; });
    return enrol::RESULT_NOT_RECEIVED;
  });
  int exitCode = -1;
  window_->SetClosedHandler([&exitCode](int code) { exitCode = code; });
  std::vector<bool> visibleAfter;
  QTimer::singleShot(0, [&] {
    window_->close();  // Cancel: the request goes on
    EXPECT_TRUE(WaitFor([&] { return boxes.Shown().size() == 1; }));
    visibleAfter.push_back(window_->isVisible());
    window_->close();  // OK: abandoned
    EXPECT_TRUE(WaitFor([&] { return boxes.Shown().size() == 2; }));
    visibleAfter.push_back(window_->isVisible());
    const std::lock_guard<std::mutex> guard(lock);
    release = true;
    changed.notify_all();
  });
  static_cast<QPushButton*>(PageControl(0, IDC_SEND))->click();
  EXPECT_EQ(visibleAfter, (std::vector<bool>{true, false}));
  EXPECT_EQ(abandoned_, 1);
  EXPECT_EQ(exitCode, 0);
  ASSERT_GE(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0], "Corvane Gatehouse|Stop waiting and close?");
  EXPECT_EQ(boxes.Shown()[1], "Corvane Gatehouse|Stop waiting and close?");
}

// A message box is wide enough for its caption, however short its text.
TEST_F(MainWindowWidgetsTest, AMessageBoxWithAShortTextKeepsItsCaptionWhole) {
  const QString caption = QStringLiteral("Corvane Gatehouse");
  int width = 0;
  int needed = 0;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget* box = QApplication::activeModalWidget();
    width = box->width();
    needed = box->fontMetrics().horizontalAdvance(caption);
    static_cast<QDialog*>(box)->accept();
  });
  QtBoxPresenter()(caption.toUtf8().constData(), "Ok.", platform::MessageBoxButtons::Ok);
  EXPECT_GT(width, needed + 60);
}

// With the German resources the toolkit's own button texts are German too.
TEST_F(MainWindowWidgetsTest, TheToolkitSpeaksTheLanguageOfTheResources) {
  const shell::ResourceModule german(
      GATEWRIGHT_PROGRAM_DIR "/DEUgwrt.so",
      platform::DynamicLibrary::Load(GATEWRIGHT_PROGRAM_DIR "/DEUgwrt.so"));
  EXPECT_FALSE(TranslateToolkit(shell::ProgramResourceModule()));  // English: the toolkit's own
  ASSERT_TRUE(TranslateToolkit(german));
  QStringList buttons;
  QTimer::singleShot(0, [&buttons] {
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget* box = QApplication::activeModalWidget();
    for (const QPushButton* button : box->findChildren<QPushButton*>()) {
      buttons << button->text().remove(QLatin1Char('&'));
    }
    static_cast<QDialog*>(box)->reject();
  });
  QtBoxPresenter()("Corvane Gatehouse", "Warten beenden und schließen?",
                   platform::MessageBoxButtons::OkCancel);
  UntranslateToolkit();
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"Abbrechen", "OK"}));
}

}  // namespace

}  // namespace gw::ui
