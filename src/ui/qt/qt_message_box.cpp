// Message boxes shown as Qt dialogs.
#include "ui/qt/qt_message_box.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QThread>

namespace gw::ui {

namespace {

using platform::MessageBoxAnswer;

// Beside the caption a title bar holds the window's icon and its buttons.
constexpr int kTitleBarRoom = 120;
using platform::MessageBoxButtons;

// The final return covers any value outside the enumerators.
QMessageBox::StandardButtons ButtonsOf(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok:
      return QMessageBox::Ok;
    case MessageBoxButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageBoxButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageBoxButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// exec() returns the standard button that ended the box. Any other result maps to the default
// answer for the button set.
MessageBoxAnswer AnswerOf(int button, MessageBoxButtons buttons) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageBoxAnswer::Ok;
    case QMessageBox::Yes:
      return MessageBoxAnswer::Yes;
    case QMessageBox::No:
      return MessageBoxAnswer::No;
    case QMessageBox::Cancel:
      return MessageBoxAnswer::Cancel;
    default:
      return platform::DefaultAnswer(buttons);
  }
}

MessageBoxAnswer ShowOnWindowThread(const char* caption, const char* text,
                                    MessageBoxButtons buttons) {
  // Only a question gets the warning icon; a plain OK box has none.
  QMessageBox box(buttons == MessageBoxButtons::Ok ? QMessageBox::NoIcon : QMessageBox::Warning,
                  QString::fromUtf8(caption), QString::fromUtf8(text), ButtonsOf(buttons));
  // Plain text shows markup-like text literally instead of as rich text.
  box.setTextFormat(Qt::PlainText);
  // The box is as wide as its text; a short text would cut the caption in its title bar.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // Example: a title 200 pixels wide gives a 320-pixel spacer. It spans every column of a new
    // row, so the box is at least that wide.
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return AnswerOf(box.exec(), buttons);
}

}  // namespace

platform::MessageBoxPresenter QtBoxPresenter() {
  return [](const char* caption, const char* text, MessageBoxButtons buttons) {
    QCoreApplication* app = QCoreApplication::instance();
    // A blocking queued call from the window thread to itself would deadlock, so that thread shows
    // the box directly.
    if (QThread::currentThread() == app->thread()) {
      return ShowOnWindowThread(caption, text, buttons);
    }
    // The default stands if the queued call never runs.
    MessageBoxAnswer answer = platform::DefaultAnswer(buttons);
    // The caller blocks until the box has been answered, so the by-reference captures stay valid.
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnWindowThread(caption, text, buttons); },
        Qt::BlockingQueuedConnection);
    return answer;
  };
}

}  // namespace gw::ui
