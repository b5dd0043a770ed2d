#include "ui/report_failure.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

#include "calc/errors.h"
#include "tests/ui/failure_recorder.h"
#include "ui/application_title.h"

namespace firtree {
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

TEST(ReportFailure, ShowsTheMessageUnderTheProgramsTitle) {
  FailureRecorder recorder;
  ReportFailure(EOverflow());
  ReportFailure(std::runtime_error("Cannot open file (1.bmp)"));
  const std::string title =
      ApplicationTitle(QCoreApplication::applicationFilePath()).toStdString();
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(recorder.shown, (std::vector<ShownFailure>{
                                {"Floating point overflow.", title},
                                {"Cannot open file (1.bmp)", title},
                            }));
}

TEST(ReportFailure, TheBoxIsModalCriticalWithOneOkButton) {
  struct Seen {
    bool found = false;
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    Qt::WindowModality modality = Qt::NonModal;
  } seen;
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen.found = true;
    seen.text = box->text();
    seen.caption = box->windowTitle();
    seen.icon = box->icon();
    seen.modality = box->windowModality();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    box->buttons().front()->click();
  });
  ReportFailure(EZeroDivide());  // returns once the box is closed
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, "Floating point division by zero.");
  EXPECT_EQ(seen.caption, ApplicationTitle(QCoreApplication::applicationFilePath()));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_EQ(seen.buttons, QStringList{"OK"});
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
}  // namespace firtree
