// Waits, from inside the event loop, for the message box that the code under
// test opens, records what it shows and closes it. It polls every 10 ms for as
// long as the event loop runs instead of looking once: a box that opens later
// than expected (a slow or busy machine) is still found and closed, so the code
// under test always returns, and a box that never opens leaves Seen() false.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace firtree::ui {

struct SeenMessageBox {
  QString text, caption;
  Qt::TextFormat labelFormat = Qt::AutoText;  // how the box's label reads its text
  QString labelText;                          // what the label holds
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  Qt::WindowModality modality = Qt::NonModal;
  QRect frame;       // the box's outer frame as shown
  QRect screenArea;  // the available area of the monitor it is on
};

class MessageBoxWatch {
 public:
  MessageBoxWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

  // Whether a box was seen.
  bool Seen() const { return seen_; }
  const SeenMessageBox& Box() const { return box_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->isVisible()) {
      Record(*box);
      seen_ = true;
      timer_.stop();
      box->buttons().front()->click();
    }
  }

  void Record(const QMessageBox& box) {
    box_.text = box.text();
    box_.caption = box.windowTitle();
    box_.icon = box.icon();
    box_.modality = box.windowModality();
    for (QAbstractButton* b : box.buttons()) box_.buttons << b->text();
    if (const auto* label = box.findChild<QLabel*>("qt_msgbox_label")) {
      box_.labelFormat = label->textFormat();
      box_.labelText = label->text();
    }
    box_.frame = box.frameGeometry();
    if (const QScreen* screen = box.screen()) box_.screenArea = screen->availableGeometry();
  }

  QTimer timer_;
  bool seen_ = false;
  SeenMessageBox box_;
};

}  // namespace firtree::ui
