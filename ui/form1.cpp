#include "ui/form1.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeySequence>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QWindow>
#include <stdexcept>
#include <string_view>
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

namespace firtree {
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
  auto bind = [&byName](auto*& member, std::string_view name) {
    using Control = std::remove_reference_t<decltype(*member)>;
    const auto found = byName.find(name);
    member = found == byName.end() ? nullptr : dynamic_cast<Control*>(found->second);
    if (member == nullptr) {
      throw std::logic_error("main window: no control " + std::string(name));
    }
  };
  bind(Label1, "Label1");
  bind(Label2, "Label2");
  bind(Label3, "Label3");
  bind(Label4, "Label4");
  bind(Label5, "Label5");
  bind(Label6, "Label6");
  bind(Label7, "Label7");
  bind(Label8, "Label8");
  bind(Label9, "Label9");
  bind(Label10, "Label10");
  bind(Label11, "Label11");
  bind(Label12, "Label12");
  bind(Label13, "Label13");
  bind(Label14, "Label14");
  bind(Label15, "Label15");
  bind(Label18, "Label18");
  bind(Label19, "Label19");
  bind(Label20, "Label20");
  bind(Label21, "Label21");
  bind(Label22, "Label22");
  bind(Label23, "Label23");
  bind(Label24, "Label24");
  bind(Label25, "Label25");
  bind(Label26, "Label26");
  bind(Label27, "Label27");
  bind(Label28, "Label28");
  bind(Label29, "Label29");
  bind(Label30, "Label30");
  bind(Label31, "Label31");
  bind(Label32, "Label32");
  bind(Label33, "Label33");
  bind(Label34, "Label34");
  bind(Label35, "Label35");
  bind(Label36, "Label36");
  bind(Label37, "Label37");
  bind(Label38, "Label38");
  bind(Label39, "Label39");
  bind(Label40, "Label40");
  bind(Label41, "Label41");
  bind(Label42, "Label42");
  bind(Label43, "Label43");
  bind(Label44, "Label44");
  bind(Label45, "Label45");
  bind(Label46, "Label46");
  bind(Label47, "Label47");
  bind(Label48, "Label48");
  bind(Edit1, "Edit1");
  bind(Edit2, "Edit2");
  bind(Edit3, "Edit3");
  bind(Edit4, "Edit4");
  bind(Edit5, "Edit5");
  bind(Edit6, "Edit6");
  bind(Edit7, "Edit7");
  bind(Edit8, "Edit8");
  bind(Edit9, "Edit9");
  bind(Edit10, "Edit10");
  bind(Edit11, "Edit11");
  bind(Edit12, "Edit12");
  bind(Edit13, "Edit13");
  bind(Edit14, "Edit14");
  bind(Edit15, "Edit15");
  bind(Edit16, "Edit16");
  bind(Edit17, "Edit17");
  bind(Edit18, "Edit18");
  bind(Edit20, "Edit20");
  bind(Edit22, "Edit22");
  bind(Edit23, "Edit23");
  bind(Edit24, "Edit24");
  bind(Edit25, "Edit25");
  bind(Button1, "Button1");
  bind(Button2, "Button2");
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
  RootInputs inputs{};
  for (std::size_t i = 0; i < kInputFields.size(); ++i) {
    const std::string text = inputEdits_[i]->text().toStdString();
    AssignInputValue(inputs, kInputFields[i], text, DecimalMark);
  }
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

}  // namespace firtree
