// Ends the event loop right after the first paint of a window whose object
// name is `windowName`: start-up probes measure the time to that moment.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

class QuitAfterFirstPaint : public QObject {
 public:
  explicit QuitAfterFirstPaint(QString windowName) : window_name_(std::move(windowName)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && event->type() == QEvent::Paint) {
      const auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && widget->window()->objectName() == window_name_) {
        painted_ = true;
        // Runs once this paint, and the rest of the frame, is done.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
      }
    }
    return false;
  }

 private:
  QString window_name_;
  bool painted_ = false;
};
