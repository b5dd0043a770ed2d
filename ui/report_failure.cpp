#include "ui/report_failure.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace firtree {
namespace {

FailurePresenter& CurrentPresenter() {
  static FailurePresenter presenter;
  return presenter;
}

}  // namespace

std::string FailureText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > 0x2E) {
    text += '.';
  }
  return text;
}

FailurePresenter SetFailurePresenter(FailurePresenter presenter) {
  FailurePresenter previous = std::move(CurrentPresenter());
  CurrentPresenter() = std::move(presenter);
  return previous;
}

void ShowFailureBox(const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.setTextFormat(Qt::PlainText);
  box.setEscapeButton(QMessageBox::Ok);
  const QWidget* active = QApplication::activeWindow();
  const QScreen* screen = active != nullptr ? active->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    box.adjustSize();
    QRect placed = box.frameGeometry();
    placed.moveCenter(screen->availableGeometry().center());
    box.move(placed.topLeft());
  }
  box.exec();
}

void ReportFailure(const std::exception& failure) {
  if (QWidget* grabber = QWidget::mouseGrabber()) {
    grabber->releaseMouse();
  }
  const QString text = QString::fromStdString(FailureText(failure.what()));
  const QString caption = QCoreApplication::applicationName();

  // Where the user was, to go back there when the box is closed.
  const QPointer<QWidget> active = QApplication::activeWindow();
  const QPointer<QWidget> focused = QApplication::focusWidget();

  if (CurrentPresenter()) {
    CurrentPresenter()(text, caption);
  } else {
    ShowFailureBox(text, caption);
  }

  if (active != nullptr) {
    active->activateWindow();
  }
  if (focused != nullptr) {
    focused->setFocus(Qt::ActiveWindowFocusReason);
  }
}

}  // namespace firtree
