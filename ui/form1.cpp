#include "ui/form1.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QWindow>
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "calc/fields.h"
#include "calc/number_text.h"
#include "calc/root_stresses.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form_client.h"
#include "ui/form_layout.h"
#include "ui/label.h"
#include "ui/picture_failure_reporter.h"
#include "ui/report_failure.h"
#include "ui/root_diagram.h"
#include "ui/task_bar_name.h"
#include "ui/win_help.h"

namespace firtree::ui {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : kDesignPixelsPerInch;
}

// An edit field is as high as its font makes it: the text and a 4-pixel
// border and margin above and below (21 for the designed 13).
int EditHeight(int textHeight) { return textHeight + 8; }

}  // namespace

TForm1::TForm1(WinHelp& help, QWidget* parent)
    : TForm1(help, WindowFont(ScreenPixelsPerInch()), parent) {}

TForm1::TForm1(WinHelp& help, const QFont& windowFont, QWidget* parent)
    : QScrollArea(parent),
      help_(help),
      client_(new TFormClient(this)),
      textHeight_(QFontMetrics(windowFont).height()) {
  setObjectName("Form1");
  setWindowTitle(FromUtf8(kFormCaption));
  setFont(windowFont);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setFocusPolicy(Qt::NoFocus);
  horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
  verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  setBackgroundRole(QPalette::Button);

  // The client area takes the window's font before the controls are made, so
  // that every label sizes itself in the font it shows.
  setWidget(client_);
  setWidgetResizable(true);
  pictureReporter_ = std::make_unique<PictureFailureReporter>(
      this, [](const std::exception& failure) { ReportFailure(failure); });
  client_->SetPainter([this](QPainter& canvas) { FormPaint(this, canvas); });
  CreateControls();
  UpdateScrollRange();

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  helpKey->setContext(Qt::WindowShortcut);
  connect(helpKey, &QShortcut::activated, this, [this] { HelpKeyPressed(); });

  move(kFormFrame.topLeft());
  resize(kFormFrame.size());  // corrected to the outer frame once the frame is known
  Edit1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1() = default;

namespace {

const InputField& InputNamed(std::string_view name) {
  const InputField* field = FindInputField(name);
  if (field == nullptr) throw std::logic_error("main window: no input " + std::string(name));
  return *field;
}

const ResultField& ResultNamed(std::string_view name) {
  const ResultField* field = FindResultField(name);
  if (field == nullptr) throw std::logic_error("main window: no result " + std::string(name));
  return *field;
}

// The members that hold the controls, each by its control's name.
template <class Control>
struct MemberOf {
  std::string_view name;
  Control* TForm1::*member;
};

constexpr MemberOf<TLabel> kLabelMembers[] = {
    {"Label1", &TForm1::Label1},   {"Label2", &TForm1::Label2},   {"Label3", &TForm1::Label3},
    {"Label4", &TForm1::Label4},   {"Label5", &TForm1::Label5},   {"Label6", &TForm1::Label6},
    {"Label7", &TForm1::Label7},   {"Label8", &TForm1::Label8},   {"Label9", &TForm1::Label9},
    {"Label10", &TForm1::Label10}, {"Label11", &TForm1::Label11}, {"Label12", &TForm1::Label12},
    {"Label13", &TForm1::Label13}, {"Label14", &TForm1::Label14}, {"Label15", &TForm1::Label15},
    {"Label18", &TForm1::Label18}, {"Label19", &TForm1::Label19}, {"Label20", &TForm1::Label20},
    {"Label21", &TForm1::Label21}, {"Label22", &TForm1::Label22}, {"Label23", &TForm1::Label23},
    {"Label24", &TForm1::Label24}, {"Label25", &TForm1::Label25}, {"Label26", &TForm1::Label26},
    {"Label27", &TForm1::Label27}, {"Label28", &TForm1::Label28}, {"Label29", &TForm1::Label29},
    {"Label30", &TForm1::Label30}, {"Label31", &TForm1::Label31}, {"Label32", &TForm1::Label32},
    {"Label33", &TForm1::Label33}, {"Label34", &TForm1::Label34}, {"Label35", &TForm1::Label35},
    {"Label36", &TForm1::Label36}, {"Label37", &TForm1::Label37}, {"Label38", &TForm1::Label38},
    {"Label39", &TForm1::Label39}, {"Label40", &TForm1::Label40}, {"Label41", &TForm1::Label41},
    {"Label42", &TForm1::Label42}, {"Label43", &TForm1::Label43}, {"Label44", &TForm1::Label44},
    {"Label45", &TForm1::Label45}, {"Label46", &TForm1::Label46}, {"Label47", &TForm1::Label47},
    {"Label48", &TForm1::Label48},
};
constexpr MemberOf<TEdit> kEditMembers[] = {
    {"Edit1", &TForm1::Edit1},   {"Edit2", &TForm1::Edit2},   {"Edit3", &TForm1::Edit3},
    {"Edit4", &TForm1::Edit4},   {"Edit5", &TForm1::Edit5},   {"Edit6", &TForm1::Edit6},
    {"Edit7", &TForm1::Edit7},   {"Edit8", &TForm1::Edit8},   {"Edit9", &TForm1::Edit9},
    {"Edit10", &TForm1::Edit10}, {"Edit11", &TForm1::Edit11}, {"Edit12", &TForm1::Edit12},
    {"Edit13", &TForm1::Edit13}, {"Edit14", &TForm1::Edit14}, {"Edit15", &TForm1::Edit15},
    {"Edit16", &TForm1::Edit16}, {"Edit17", &TForm1::Edit17}, {"Edit18", &TForm1::Edit18},
    {"Edit20", &TForm1::Edit20}, {"Edit22", &TForm1::Edit22}, {"Edit23", &TForm1::Edit23},
    {"Edit24", &TForm1::Edit24}, {"Edit25", &TForm1::Edit25},
};
constexpr MemberOf<TButton> kButtonMembers[] = {
    {"Button1", &TForm1::Button1},
    {"Button2", &TForm1::Button2},
};

}  // namespace

QWidget* TForm1::CreateControl(const ControlDesign& design) {
  const QRect at = ScaleEdges(design.geometry, textHeight_);
  const QString text = FromUtf8(StartingText(design));
  switch (design.kind) {
    case ControlKind::Label: {
      auto* label = new TLabel(client_);
      if (design.font != FontRole::Window) {
        label->setFont(ScaleFont(DesignedFont(design.font), textHeight_));
      }
      label->move(at.topLeft());
      label->SetCaption(text);
      return label;
    }
    case ControlKind::Edit: {
      auto* edit = new TEdit(client_);
      edit->setText(text);
      edit->setGeometry(at.x(), at.y(), at.width(), EditHeight(textHeight_));
      return edit;
    }
    case ControlKind::Button: {
      auto* button = new TButton(client_);
      button->setFont(ScaleFont(DesignedFont(design.font), textHeight_));
      button->setText(text);
      button->setGeometry(at);
      return button;
    }
  }
  throw std::logic_error("main window: unknown kind of control " + std::string(design.name));
}

void TForm1::CreateControls() {
  // Each control is made and bound once: by name to its member, by input or
  // result to the calculate command, by tab order to the focus chain.
  std::unordered_map<std::string_view, QWidget*> byName;
  for (const ControlDesign& design : kFormControls) {
    QWidget* control = CreateControl(design);
    control->setObjectName(FromUtf8(design.name));
    if (!byName.emplace(design.name, control).second) {
      throw std::logic_error("main window: two controls named " + std::string(design.name));
    }
    BindField(design, control);
    if (design.tabOrder >= 0) PlaceInTabOrder(design.tabOrder, control);
  }
  BindMembers(byName);
  CheckBindings();

  QPalette title = Label1->palette();
  title.setColor(QPalette::WindowText, Qt::blue);
  Label1->setPalette(title);
}

void TForm1::BindField(const ControlDesign& design, QWidget* control) {
  switch (design.shows) {
    case Shows::InputText:
      inputEdits_[IndexOf(InputNamed(design.field))] = static_cast<TEdit*>(control);
      break;
    case Shows::ResultText:
      resultLabels_[IndexOf(ResultNamed(design.field))] = static_cast<TLabel*>(control);
      break;
    default: break;
  }
}

void TForm1::PlaceInTabOrder(int order, QWidget* control) {
  if (order >= static_cast<int>(tabStops_.size()) ||
      tabStops_[static_cast<std::size_t>(order)] != nullptr) {
    throw std::logic_error("main window: tab order " + std::to_string(order) +
                           " is out of range or taken twice");
  }
  tabStops_[static_cast<std::size_t>(order)] = control;
}

void TForm1::BindMembers(const std::unordered_map<std::string_view, QWidget*>& byName) {
  auto bind = [this, &byName](const auto& members) {
    for (const auto& [name, member] : members) {
      using Control = std::remove_pointer_t<std::remove_reference_t<decltype(this->*member)>>;
      const auto found = byName.find(name);
      Control* control = found == byName.end() ? nullptr : dynamic_cast<Control*>(found->second);
      if (control == nullptr) {
        throw std::logic_error("main window: no control " + std::string(name));
      }
      this->*member = control;
    }
  };
  bind(kLabelMembers);
  bind(kEditMembers);
  bind(kButtonMembers);
}

void TForm1::CheckBindings() {
  for (std::size_t i = 0; i < inputEdits_.size(); ++i) {
    if (inputEdits_[i] == nullptr) {
      throw std::logic_error("main window: no field for input " +
                             std::string(kInputFields[i].name));
    }
  }
  for (std::size_t i = 0; i < resultLabels_.size(); ++i) {
    if (resultLabels_[i] == nullptr) {
      throw std::logic_error("main window: no field for result " +
                             std::string(kResultFields[i].name));
    }
  }
  for (std::size_t i = 0; i < tabStops_.size(); ++i) {
    if (tabStops_[i] == nullptr) {
      throw std::logic_error("main window: no control has tab order " + std::to_string(i));
    }
    if (i > 0) setTabOrder(tabStops_[i - 1], tabStops_[i]);
  }
}

void TForm1::UpdateScrollRange() {
  // Scroll bars appear when the client area is smaller than what the
  // controls cover: their designed extent, or more where a text has grown.
  QRect covered;
  for (const ControlDesign& design : kFormControls) {
    covered = covered.united(ScaleEdges(design.geometry, textHeight_));
  }
  for (const QObject* child : client_->children()) {
    if (const auto* control = qobject_cast<const QWidget*>(child)) {
      covered = covered.united(control->geometry());
    }
  }
  client_->setMinimumSize(covered.right() + 1, covered.bottom() + 1);
}

void TForm1::Button1Click(QObject* /*Sender*/) {
  // The scroll range follows what the result fields cover after the command,
  // whether it filled them or a failure left them empty.
  try {
    Calculate();
  } catch (...) {
    UpdateScrollRange();
    throw;
  }
  UpdateScrollRange();
}

void TForm1::Calculate() {
  for (TLabel* result : resultLabels_) {
    result->SetCaption(QString());
  }
  std::array<std::string, kInputFields.size()> texts;
  std::array<std::string_view, kInputFields.size()> views;
  for (std::size_t i = 0; i < kInputFields.size(); ++i) {
    texts[i] = inputEdits_[i]->text().toStdString();
    views[i] = texts[i];
  }
  RootInputs inputs{};
  DesignOutcome read;
  {
    const CalculationMode mode;
    read = ReadDesignTexts(
        inputs, [&](std::size_t i) { return &views[i]; }, DecimalMark, mode, UnitReading::kNone);
  }
  if (!read.Succeeded()) ThrowIfFailed(read, views[static_cast<std::size_t>(read.failedInput)]);
  const RootStresses stresses = CalculateRootStresses(inputs);
  for (std::size_t i = 0; i < kResultFields.size(); ++i) {
    const std::string text = FormatResultValue(stresses.*kResultFields[i].member, DecimalMark);
    resultLabels_[i]->SetCaption(QString::fromStdString(text));
  }
}

void TForm1::Button2Click(QObject* /*Sender*/) {
  help_.WinHelpA(this, HelpFile, HELP_CONTEXT, HelpContext);
}

void TForm1::FormPaint(QObject* /*Sender*/, QPainter& Canvas) {
  // The root diagram, read afresh from "1.bmp" at every repaint and drawn
  // before the controls paint over it. A picture that cannot be read is
  // reported after the repaint, once while its failure repeats.
  PaintRootDiagram(Canvas, *pictureReporter_);
}

void TForm1::HelpKeyPressed() {
  // The topic comes from the focused control or the nearest enclosing one
  // with a help context; only the window has one, so every control asks for
  // the window's.
  help_.WinHelpA(this, HelpFile, HELP_CONTEXT, HelpContext);
}

bool TForm1::event(QEvent* event) {
  // The task bar names the program, not the window: its icon name is the
  // program's title (ApplicationTitle, the application's name).
  if (event->type() == QEvent::Show && isWindow()) {
    SetTaskBarName(*this, QCoreApplication::applicationName());
  }
  // The designed size is that of the outer frame; once the window system has
  // framed the window, the client area is set to what remains inside it.
  if (!framePlaced_ && isWindow() && windowHandle() != nullptr &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
       event->type() == QEvent::Show)) {
    const QMargins frame = windowHandle()->frameMargins();
    if (!frame.isNull()) {
      framePlaced_ = true;
      resize(kFormFrame.width() - frame.left() - frame.right(),
             kFormFrame.height() - frame.top() - frame.bottom());
    }
  }
  return QScrollArea::event(event);
}

}  // namespace firtree::ui
