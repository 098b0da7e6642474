#include "ui/qt/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "ui/resource_ids.h"

namespace {

int ShowOnWindowThread(const char* caption, const char* text, BoxButtons buttons, BoxIcon icon) {
  QMessageBox box(icon == BoxIcon::Exclamation ? QMessageBox::Warning : QMessageBox::NoIcon,
                  QString::fromUtf8(caption), QString::fromUtf8(text),
                  buttons == BoxButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel
                                                  : QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  if (buttons == BoxButtons::OkCancel) box.setEscapeButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

}  // namespace

BoxPresenter QtBoxPresenter() {
  return [](const char* caption, const char* text, BoxButtons buttons, BoxIcon icon) {
    QCoreApplication* app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
      return ShowOnWindowThread(caption, text, buttons, icon);
    }
    int answer = IDCANCEL;
    QMetaObject::invokeMethod(
        app, [&] { answer = ShowOnWindowThread(caption, text, buttons, icon); },
        Qt::BlockingQueuedConnection);
    return answer;
  };
}
