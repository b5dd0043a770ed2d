#include "ui/report_failure.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "calc/errors.h"
#include "tests/ui/failure_recorder.h"
#include "tests/ui/message_box_watch.h"

namespace firtree::ui {
namespace {

TEST(FailureText, AddsAFullStopAfterALetterOrADigitOnly) {
  const struct {
    const char* name;
    const char* message;
    const char* shown;
  } cases[] = {
      {"letter", "Floating point overflow", "Floating point overflow."},
      {"digit", "Error 42", "Error 42."},
      {"full stop", "Bitmap image is not valid.", "Bitmap image is not valid."},
      {"closing parenthesis", "Cannot open file (1.bmp)", "Cannot open file (1.bmp)"},
      {"space", "trailing space ", "trailing space "},
      {"empty", "", ""},
      {"quote", "'0,15'", "'0,15'"},
      {"hyphen", "range -", "range -"},
      {"control character", "line\n", "line\n"},
      {"colon comes after the full stop", "reason:", "reason:."},
      {"slash", "a/", "a/."},
      {"letter beyond ASCII", "ошибка", "ошибка."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureText(c.message), c.shown);
  }
}

// The title of this test program, made from its file name "window_test".
constexpr const char* kTitle = "window_test";

TEST(ReportFailure, ShowsTheMessageUnderTheProgramsTitle) {
  FailureRecorder recorder;
  ReportFailure(EOverflow());
  ReportFailure(std::runtime_error("Cannot open file (1.bmp)"));
  EXPECT_EQ(recorder.shown, (std::vector<ShownFailure>{
                                {"Floating point overflow.", kTitle},
                                {"Cannot open file (1.bmp)", kTitle},
                            }));
}

TEST(ReportFailure, TheBoxIsModalCriticalWithOneOkButton) {
  MessageBoxWatch watch;
  ReportFailure(EZeroDivide());  // returns once the box is closed
  ASSERT_TRUE(watch.Seen());
  const SeenMessageBox& seen = watch.Box();
  EXPECT_EQ(seen.text, "Floating point division by zero.");
  EXPECT_EQ(seen.caption, kTitle);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_EQ(seen.buttons, QStringList{"OK"});
}

// A typed text comes back in the message: the box shows it as it was typed,
// never as markup.
TEST(ReportFailure, TheBoxShowsPlainText) {
  const char* typed = "'<b>1</b><br>&lt;' is not a valid floating point value";
  MessageBoxWatch watch;
  ReportFailure(EConvertError(typed));
  ASSERT_TRUE(watch.Seen());
  EXPECT_EQ(watch.Box().labelFormat, Qt::PlainText);
  EXPECT_EQ(watch.Box().labelText, QString(typed) + ".");
}

// Centred on the monitor with the size it is shown at (its size before it is
// shown is smaller, which would put it low). The long text is of words, so the
// box wraps it and fits on the monitor: a box wider than the monitor is pushed
// back onto it at a moment of the platform's choosing.
TEST(ReportFailure, TheBoxIsCentredOnTheMonitor) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "xxxx ";
  QWidget window;
  window.setGeometry(40, 40, 300, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  MessageBoxWatch watch;
  ReportFailure(EConvertError("'" + words + "' is not a valid floating point value"));
  ASSERT_TRUE(watch.Seen());
  ASSERT_LT(watch.Box().frame.width(), watch.Box().screenArea.width());
  const QPoint off = watch.Box().frame.center() - watch.Box().screenArea.center();
  EXPECT_LE(std::abs(off.x()), 1) << off.x();
  EXPECT_LE(std::abs(off.y()), 1) << off.y();
}

class ReportFailureFocus : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    layout->addWidget(&first_);
    layout->addWidget(&second_);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    second_.setFocus(Qt::OtherFocusReason);
  }
  QWidget window_;
  QLineEdit first_{"first"};
  QLineEdit second_{"second"};
};

TEST_F(ReportFailureFocus, GivesTheFocusBackWhereItWas) {
  const FailurePresenter previous = SetFailurePresenter([](const QString&, const QString&) {
    // Whatever the box does with the focus while it is open.
    QWidget box;
    box.show();
    box.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
  });
  ReportFailure(EInvalidOp());
  SetFailurePresenter(previous);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  EXPECT_EQ(QApplication::activeWindow(), &window_);
  EXPECT_EQ(QApplication::focusWidget(), &second_);
}

TEST_F(ReportFailureFocus, CancelsTheMouseCapture) {
  FailureRecorder recorder;
  first_.grabMouse();
  ASSERT_EQ(QWidget::mouseGrabber(), &first_);
  ReportFailure(EInvalidOp());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(recorder.shown.size(), 1u);
}

}  // namespace
}  // namespace firtree::ui
