// Long work on a worker thread while the window stays painted and refuses input.
#include "ui/qt/blocking_run.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <thread>

namespace gw::ui {

namespace {

// Drops what a user could do to the windows while the work runs; a close request goes
// to the handler instead, queued, with input let through while it runs.
class InputRefusal : public QObject {
 public:
  explicit InputRefusal(const std::function<void()>& onCloseRequest)
      : onCloseRequest_(onCloseRequest) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputRefusal() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (asking_) return false;
    if (event->type() == QEvent::Close) {
      QMetaObject::invokeMethod(this, [this] {
        asking_ = true;
        onCloseRequest_();
        asking_ = false;
      }, Qt::QueuedConnection);
    }
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::ContextMenu:
      case QEvent::Close:
        event->ignore();
        return true;
      default:
        return false;
    }
  }

 private:
  const std::function<void()>& onCloseRequest_;
  bool asking_ = false;
};

}  // namespace

void RunBlockingWork(const std::function<void()>& work,
                     const std::function<void()>& onCloseRequest) {
  QEventLoop loop;
  const InputRefusal refusal(onCloseRequest);
  bool done = false;
  std::thread worker([&] {
    work();
    // The loop lives until this call has been delivered: it waits for it.
    QMetaObject::invokeMethod(&loop, [&] {
      done = true;
      loop.quit();
    }, Qt::QueuedConnection);
  });
  while (!done) loop.exec();
  worker.join();
}

}  // namespace gw::ui
