// The main window on a real TForm1, driven by keys and clicks: its controls
// and captions, the calculate command with its failures, and the keyboard.
#include "ui/form1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calc/number_text.h"
#include "tests/support/compile_locale.h"
#include "tests/support/worked_example.h"
#include "tests/ui/failure_recorder.h"
#include "tests/ui/scratch_directory.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form_client.h"
#include "ui/form_layout.h"
#include "ui/label.h"
#include "ui/win_help.h"

namespace firtree {
namespace {

class NoHelp : public WinHelp {
 public:
  void WinHelpA(QWidget*, const std::string&, unsigned, unsigned long) override {}
};

// The title of this test program, made from its file name "window_test".
const std::string kTitle = "window_test";

// The nine results of the worked example as the window writes them.
std::vector<std::string> WorkedExample(bool comma = false) {
  std::vector<std::string> texts;
  for (const auto& result : test_support::kWorkedResults) {
    texts.emplace_back(comma ? result.comma : result.display);
  }
  return texts;
}
const std::vector<std::string> kWorkedExample = WorkedExample();

const std::vector<std::string> kNoResults(9, "");

// The input fields in the order the calculate command reads them: neither
// their numbering nor their tab order.
const std::array<const char*, 23> kReadOrder{
    "Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",  "Edit6",  "Edit7",  "Edit8",
    "Edit9",  "Edit20", "Edit10", "Edit23", "Edit13", "Edit22", "Edit14", "Edit12",
    "Edit15", "Edit24", "Edit16", "Edit25", "Edit17", "Edit18", "Edit11"};

class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    DecimalMark = '.';
    form_.show();
    form_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  void TearDown() override { DecimalMark = '.'; }

  template <class Control>
  Control* Find(const std::string& name) {
    auto* control = form_.findChild<Control*>(QString::fromStdString(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Type(const std::string& edit, const char* text) {
    Find<TEdit>(edit)->setText(QString::fromUtf8(text));
  }
  std::vector<std::string> Results() {
    std::vector<std::string> texts;
    for (TLabel* label : {form_.Label40, form_.Label41, form_.Label42, form_.Label43,
                          form_.Label44, form_.Label45, form_.Label46, form_.Label47,
                          form_.Label48}) {
      texts.push_back(label->text().toStdString());
    }
    return texts;
  }
  void PressCalculate() { QTest::mouseClick(form_.Button1, Qt::LeftButton); }
  std::string Focused() {
    QWidget* w = QApplication::focusWidget();
    return w != nullptr ? w->objectName().toStdString() : "(none)";
  }

  // The window made smaller than its controls, scrolled to (x, y).
  void ShrinkAndScroll(int x, int y) {
    form_.resize(400, 300);
    QApplication::processEvents();
    form_.horizontalScrollBar()->setValue(x);
    form_.verticalScrollBar()->setValue(y);
    ASSERT_EQ(Scrolled(), QPoint(x, y));
  }
  QPoint Scrolled() {
    return {form_.horizontalScrollBar()->value(), form_.verticalScrollBar()->value()};
  }
  bool WhollyInView(const QWidget* control) {
    const QRect at(control->mapTo(form_.viewport(), QPoint(0, 0)), control->size());
    return form_.viewport()->rect().contains(at);
  }

  firtree::testing::ScratchDirectoryWithDiagram dir_;  // where the window reads "1.bmp"
  FailureRecorder failures_;
  NoHelp help_;
  TForm1 form_{help_};
};

// --- the window and its controls ---------------------------------------------

TEST_F(Form1Test, WindowCaptionAndDesignedFrame) {
  EXPECT_EQ(form_.windowTitle().toStdString(), "Елочный хвостовик");
  EXPECT_EQ(form_.objectName(), "Form1");
  // Offscreen there is no frame: the outer frame is the window itself.
  EXPECT_EQ(form_.frameGeometry(), QRect(244, 69, 816, 652));
  EXPECT_EQ(form_.HelpFile, "sqroot.hlp");
  EXPECT_EQ(form_.HelpContext, 1u);
}

TEST_F(Form1Test, Has71ControlsOfTheirKinds) {
  int labels = 0, edits = 0, buttons = 0;
  for (QObject* child : form_.Client()->children()) {
    labels += dynamic_cast<TLabel*>(child) != nullptr;
    edits += dynamic_cast<TEdit*>(child) != nullptr;
    buttons += dynamic_cast<TButton*>(child) != nullptr;
  }
  EXPECT_EQ(labels, 46);
  EXPECT_EQ(edits, 23);
  EXPECT_EQ(buttons, 2);
}

// Every caption exactly, with the Latin letters it holds (every other letter
// is Cyrillic) and its runs of spaces.
TEST_F(Form1Test, CaptionsAreTypedExactly) {
  const struct {
    const char* control;
    const char* caption;
    const char* latin;
  } cases[] = {
      {"Label1", "Елочный хвостовик.", ""},
      {"Label2", "Плотность металла \"Р\" (кг/м3)", ""},
      {"Label3", "Число оборотов турбины \"n\" (1/мин)", "n"},
      {"Label4", "Центробежная сила лопатки \"Сл\" (Н)", ""},
      {"Label5", "Центробежная сила ленточного бандажа \"Сб\" (Н)", ""},
      {"Label6", "Центробежная сила проволочного бандажа \"Сп\" (Н)", ""},
      {"Label7", "Число лопаток \"Zл\"", "Z"},
      {"Label8", "Паровое усилие на лопатку \"Рu\" (Н)", "u"},
      {"Label9", "Конструктивные размеры :", ""},
      {"Label10", "\"В2\" (м)", ""},
      {"Label11", "\"Lл\" (м)", "L"},
      {"Label12", "\"Rk\" (м)", "Rk"},
      {"Label13", "\"L1\" (м)", "L"},
      {"Label14", "\"t\"    (м)", "t"},
      {"Label15", "\"а\"   (м)", ""},
      {"Label18", "\"S\"   (м)", "S"},
      {"Label19", "\"d\"   (м)", "d"},
      {"Label20", "Число зубьев с одной стороны хвостовика \"Nз\" (м)", "N"},
      {"Label21", "\"L\"   (м)", "L"},
      {"Label22", "\"e1\" (м)", "e"},
      {"Label23", "\"е2\" (м)", ""},
      {"Label24", "\"R\"  (м)", "R"},
      {"Label25", "\"r\"    (м)", "r"},
      {"Label26", "Альфа (град)", ""},
      {"Label27", "Зазор в соединении (м)", ""},
      {"Label28", "НАПРЯЖЕНИЯ В ХВОСТОВИКЕ", ""},
      {"Label29", "Напряжение растяжения в сечении I  I (Па)", "II"},
      {"Label30", "Напряжение изгиба в сечении I  I (Па)", "II"},
      {"Label31", "Суммарные напряжения в сечении I I (Па)", "II"},
      {"Label32", "НАПРЯЖЕНИЯ В ЗУБЬЯХ", ""},
      {"Label33", "Напряжение изгиба (Па)", ""},
      {"Label34", "Напряжение среза (Па)", ""},
      {"Label35", "Напряжение смятия на опорных поверхностях (Па)", ""},
      {"Label36", "ФАКТИЧЕСКИЕ НАПРЯЖЕНИЯ В ЗУБЬЯХ ПЕРВОЙ ПАРЫ", ""},
      {"Label37", "Напряжение изгиба (Па)", ""},
      {"Label38", "Напряжение среза (Па)", ""},
      {"Label39", "Напряжение смятия (Па)", ""},
      {"Button1", "РАСЧЕТ", ""},
      {"Button2", "Методика расчета", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const QWidget* control = Find<QWidget>(c.control);
    ASSERT_NE(control, nullptr);
    const QString shown = control->property("text").toString();
    EXPECT_EQ(shown.toStdString(), c.caption);
    QString latin;
    for (QChar ch : shown) {
      if (ch.isLetter() && ch.unicode() < 0x80) latin += ch;
      if (ch.isLetter() && ch.unicode() >= 0x80) {
        EXPECT_EQ(ch.script(), QChar::Script_Cyrillic) << "U+" << std::hex << static_cast<int>(ch.unicode());
      }
    }
    EXPECT_EQ(latin.toStdString(), c.latin);
  }
}

TEST_F(Form1Test, InputFieldsStartWithTheirDefaultsAndResultsEmpty) {
  const struct {
    const char* edit;
    const char* text;
  } cases[] = {
      {"Edit1", "7850"},   {"Edit2", "3000"},   {"Edit3", "220000"}, {"Edit4", "15000"},
      {"Edit5", "20000"},  {"Edit6", "92"},     {"Edit7", "4"},      {"Edit8", "1940"},
      {"Edit9", "0.15"},   {"Edit10", "0.625"}, {"Edit11", "0.06"},  {"Edit12", "0.03"},
      {"Edit13", "0.012"}, {"Edit14", "0.015"}, {"Edit15", "0.01"},  {"Edit16", "0.002"},
      {"Edit17", "0.0005"}, {"Edit18", "0.74"}, {"Edit20", "0.04"},  {"Edit22", "0.01"},
      {"Edit23", "30"},    {"Edit24", "0.005"}, {"Edit25", "0.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    EXPECT_EQ(Find<TEdit>(c.edit)->text().toStdString(), c.text);
  }
  EXPECT_EQ(Results(), kNoResults);
}

TEST_F(Form1Test, ControlsStandWhereDesigned) {
  const struct {
    const char* control;
    QRect at;  // a label's size follows its text: only its position is fixed
  } cases[] = {
      {"Label1", {288, 8, 0, 0}},    {"Label2", {8, 56, 0, 0}},     {"Label15", {232, 272, 0, 0}},
      {"Label26", {208, 296, 0, 0}}, {"Label36", {424, 240, 0, 0}}, {"Label40", {656, 72, 0, 0}},
      {"Label48", {656, 312, 0, 0}}, {"Label14", {8, 416, 0, 0}},
      {"Edit1", {288, 48, 65, 21}},  {"Edit9", {88, 264, 65, 21}},  {"Edit17", {152, 432, 65, 21}},
      {"Edit11", {88, 408, 65, 21}}, {"Edit12", {288, 336, 65, 21}},
      {"Button1", {96, 496, 161, 41}}, {"Button2", {96, 560, 161, 41}},
  };
  ASSERT_EQ(form_.TextHeight(), kDesignTextHeight) << "the fallback face is not installed";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const QWidget* control = Find<QWidget>(c.control);
    EXPECT_EQ(control->pos(), c.at.topLeft());
    if (c.at.width() > 0) {
      EXPECT_EQ(control->size(), c.at.size());
    }
  }
}

TEST_F(Form1Test, NoTwoControlsOverlap) {
  ASSERT_EQ(form_.TextHeight(), kDesignTextHeight) << "the fallback face is not installed";
  PressCalculate();  // the longest texts the result fields show
  const QObjectList children = form_.Client()->children();
  for (int i = 0; i < children.size(); ++i) {
    const auto* a = qobject_cast<const QWidget*>(children[i]);
    for (int j = i + 1; a != nullptr && j < children.size(); ++j) {
      const auto* b = qobject_cast<const QWidget*>(children[j]);
      if (b == nullptr) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->objectName().toStdString() << " and " << b->objectName().toStdString();
    }
  }
}

TEST_F(Form1Test, FontsOfTheirOwn) {
  const struct {
    const char* control;
    int pixelSize;
    bool bold, italic, underline;
  } cases[] = {
      {"Label2", 11, false, false, false},  {"Edit1", 11, false, false, false},
      {"Label1", 24, false, true, true},    {"Label9", 11, false, false, true},
      {"Label25", 11, false, false, false}, {"Label28", 11, false, false, true},
      {"Label32", 11, false, false, true},  {"Label36", 11, false, false, true},
      {"Button1", 24, false, false, false}, {"Button2", 16, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    const QFont font = Find<QWidget>(c.control)->font();
    EXPECT_EQ(font.pixelSize(), c.pixelSize);
    EXPECT_EQ(font.bold(), c.bold);
    EXPECT_EQ(font.italic(), c.italic);
    EXPECT_EQ(font.underline(), c.underline);
  }
  EXPECT_EQ(form_.Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(QFontInfo(form_.font()).family().startsWith("DejaVu Sans"));
}

TEST_F(Form1Test, ScrollBarsAppearWhenTheWindowIsSmallerThanItsControls) {
  EXPECT_FALSE(form_.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(form_.verticalScrollBar()->isVisible());
  form_.resize(500, 400);
  QApplication::processEvents();
  EXPECT_TRUE(form_.horizontalScrollBar()->isVisible());
  EXPECT_TRUE(form_.verticalScrollBar()->isVisible());
  EXPECT_EQ(form_.Client()->minimumSize(), QSize(731, 601));  // the designed extent
}

// --- the calculate command ---------------------------------------------------

TEST_F(Form1Test, DefaultsGiveTheWorkedExample) {
  PressCalculate();
  EXPECT_EQ(Results(), kWorkedExample);
  PressCalculate();
  EXPECT_EQ(Results(), kWorkedExample);
  EXPECT_TRUE(failures_.shown.empty());
}

TEST_F(Form1Test, CommaAsTheDecimalMarkFailsAtB2) {
  DecimalMark = ',';
  PressCalculate();
  EXPECT_EQ(failures_.shown, (std::vector<ShownFailure>{
                                 {"'0.15' is not a valid floating point value.", kTitle}}));
  EXPECT_EQ(Results(), kNoResults);
}

TEST_F(Form1Test, TheFirstFailureInReadOrderIsShown) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, const char*>> typed;
    const char* shown;
  } cases[] = {
      {"Edit20 is read before Edit10", {{"Edit10", "x10"}, {"Edit20", "x20"}},
       "'x20' is not a valid floating point value."},
      {"Edit12 is read before Edit11", {{"Edit11", "x11"}, {"Edit12", "x12"}},
       "'x12' is not a valid floating point value."},
      {"beyond the double range", {{"Edit1", "1e400"}, {"Edit2", "x"}}, "Floating point overflow."},
      {"a text beyond ASCII", {{"Edit3", "абв"}}, "'абв' is not a valid floating point value."},
      {"division by zero", {{"Edit20", "0"}}, "Floating point division by zero."},
      {"zero by zero", {{"Edit22", "0"}, {"Edit24", "0.01"}}, "Invalid floating point operation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm1 form(help_);
    failures_.shown.clear();
    for (const auto& [edit, text] : c.typed) {
      form.findChild<TEdit*>(QString::fromStdString(edit))->setText(QString::fromUtf8(text));
    }
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(failures_.shown, (std::vector<ShownFailure>{{c.shown, kTitle}}));
    for (TLabel* result : {form.Label40, form.Label44, form.Label48}) {
      EXPECT_TRUE(result->text().isEmpty());
    }
    for (const auto& [edit, text] : c.typed) {  // the inputs are kept as typed
      EXPECT_EQ(form.findChild<TEdit*>(QString::fromStdString(edit))->text().toStdString(), text);
    }
  }
}

// A field keeps every character: 40,000 leading zeros still read as 7850.
TEST_F(Form1Test, LongTextsAreKeptWhole) {
  const std::string text = std::string(40000, '0') + "7850";
  Type("Edit1", text.c_str());
  EXPECT_EQ(Find<TEdit>("Edit1")->text().size(), static_cast<qsizetype>(text.size()));
  PressCalculate();
  EXPECT_EQ(Results()[0], "61515612.5870101");
  EXPECT_TRUE(failures_.shown.empty());
}

TEST_F(Form1Test, AFailureEmptiesEarlierResultsAndACorrectedRunComputesAgain) {
  PressCalculate();
  ASSERT_EQ(Results(), kWorkedExample);
  Type("Edit7", "четыре");
  PressCalculate();
  EXPECT_EQ(Results(), kNoResults);
  EXPECT_EQ(failures_.shown.size(), 1u);
  Type("Edit7", "4");
  PressCalculate();
  EXPECT_EQ(Results(), kWorkedExample);
}

TEST_F(Form1Test, AFailureLeavesTheFocusWhereItWas) {
  Type("Edit5", "x");
  form_.Button1->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form_.Button1, Qt::Key_Space);
  EXPECT_EQ(failures_.shown.size(), 1u);
  EXPECT_EQ(Focused(), "Button1");
}

// --- keyboard ----------------------------------------------------------------

TEST_F(Form1Test, StartsInEdit1WithItsTextSelected) {
  EXPECT_EQ(Focused(), "Edit1");
  EXPECT_EQ(form_.Edit1->selectedText(), "7850");
}

TEST_F(Form1Test, TabAndShiftTabGoThroughTheTabOrderAndWrap) {
  const std::vector<std::string> order{
      "Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",  "Edit6",   "Edit7",
      "Edit8",  "Edit9",  "Edit10", "Edit13", "Edit14", "Edit15",  "Edit16",
      "Edit17", "Edit18", "Edit20", "Edit22", "Edit23", "Edit24",  "Edit25",
      "Button1", "Edit12", "Edit11", "Button2"};
  std::vector<std::string> forward{Focused()};
  for (std::size_t i = 0; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    forward.push_back(Focused());
  }
  std::vector<std::string> expected = order;
  expected.push_back("Edit1");
  EXPECT_EQ(forward, expected);

  std::vector<std::string> backward{Focused()};
  for (std::size_t i = 0; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    backward.push_back(Focused());
  }
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(backward, expected);
}

TEST_F(Form1Test, AFieldReachedByTabIsSelectedButAClickedOneIsNot) {
  QTest::keyClick(form_.Edit1, Qt::Key_Tab);
  ASSERT_EQ(Focused(), "Edit2");
  EXPECT_EQ(form_.Edit2->selectedText(), "3000");
  EXPECT_FALSE(form_.Edit1->hasSelectedText());  // hidden while it has no focus

  QTest::mouseClick(form_.Edit3, Qt::LeftButton, {}, QPoint(5, 10));
  ASSERT_EQ(Focused(), "Edit3");
  EXPECT_FALSE(form_.Edit3->hasSelectedText());
}

TEST_F(Form1Test, EnterAndSpaceOnTheFocusedButtonRunTheCommand) {
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool runs;
  } cases[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, true},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
      {"Space", Qt::Key_Space, Qt::NoModifier, true},
      {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, false},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, false},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TForm1 form(help_);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Button1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.Button1, c.key, c.modifiers);
    EXPECT_EQ(form.Label40->text().toStdString(), c.runs ? kWorkedExample[0] : "");
    EXPECT_TRUE(form.isVisible());
  }
}

TEST_F(Form1Test, EnterAndEscapeInAFieldDoNothing) {
  for (TEdit* edit : {form_.Edit1, form_.Edit12, form_.Edit25}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(Results(), kNoResults);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_TRUE(form_.isVisible());
  }
  EXPECT_TRUE(failures_.shown.empty());
}

TEST_F(Form1Test, ArrowKeysOnAButtonMoveTheFocus) {
  const struct {
    TButton* TForm1::*button;
    Qt::Key key;
    const char* reaches;
  } cases[] = {
      {&TForm1::Button1, Qt::Key_Right, "Edit12"}, {&TForm1::Button1, Qt::Key_Down, "Edit12"},
      {&TForm1::Button1, Qt::Key_Left, "Edit25"},  {&TForm1::Button1, Qt::Key_Up, "Edit25"},
      {&TForm1::Button2, Qt::Key_Right, "Edit1"},  {&TForm1::Button2, Qt::Key_Up, "Edit11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reaches);
    TButton* button = form_.*c.button;
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, c.key);
    EXPECT_EQ(Focused(), c.reaches);
  }
  EXPECT_EQ(Results(), kNoResults);
}

// --- layout scaling ------------------------------------------------------------

TEST(LayoutScaling, ScalesEachEdgeAndRounds) {
  const struct {
    QRect designed;
    int textHeight;
    QRect scaled;
  } cases[] = {
      {{288, 48, 65, 21}, 13, {288, 48, 65, 21}},
      {{288, 48, 65, 21}, 26, {576, 96, 130, 42}},
      // 8 * 16/13 = 9.85 -> 10; (8 + 159) * 16/13 = 205.5 -> 206
      {{8, 56, 159, 13}, 16, {10, 69, 196, 16}},
      // edges, not sizes, are rounded: 96*12/13 = 88.6 -> 89, 257*12/13 = 237.2 -> 237
      {{96, 496, 161, 41}, 12, {89, 458, 148, 38}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textHeight);
    EXPECT_EQ(ScaleEdges(c.designed, c.textHeight), c.scaled);
  }
}

TEST(LayoutScaling, AWindowFontOfAnotherHeightScalesTheWindow) {
  NoHelp help;
  QFont large = DesignedFont(FontRole::Window);
  large.setPixelSize(22);
  TForm1 form(help, large);
  const int h = form.TextHeight();
  ASSERT_GT(h, kDesignTextHeight);
  const auto scaled = [h](int v) { return static_cast<int>(std::lround(v * h / 13.0)); };
  EXPECT_EQ(form.Edit1->pos(), QPoint(scaled(288), scaled(48)));
  EXPECT_EQ(form.Edit1->width(), scaled(288 + 65) - scaled(288));
  EXPECT_EQ(form.Edit1->height(), h + 8);
  EXPECT_EQ(form.Label36->pos(), QPoint(scaled(424), scaled(240)));
  EXPECT_EQ(form.Button2->geometry(),
            QRect(scaled(96), scaled(560), scaled(96 + 161) - scaled(96), scaled(560 + 41) - scaled(560)));
  EXPECT_EQ(form.Button1->font().pixelSize(), scaled(24));
  EXPECT_EQ(form.Label1->font().pixelSize(), scaled(24));
  EXPECT_EQ(form.frameGeometry().size(), QSize(816, 652));  // the window keeps its size
}

}  // namespace
}  // namespace firtree
