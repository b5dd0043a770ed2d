#include "ui/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ui/help_browser.h"
#include "ui/help_topic.h"

#ifndef FIRTREE_DATA_DIR
#error "FIRTREE_DATA_DIR must name the installed data directory"
#endif

namespace firtree {

namespace {

// A help document is a few hundred kilobytes at most; anything far larger is
// not one, and is not read into memory.
constexpr qint64 kMaxDocumentBytes = 16 * 1024 * 1024;

const QString kViewerCaption = QStringLiteral("Справка");

QString Quoted(const QString& text) {
  return QStringLiteral("«") + text.toHtmlEscaped() + QStringLiteral("»");
}

QString MessagePage(const QString& heading, const QString& body) {
  return QStringLiteral("<h2>") + heading.toHtmlEscaped() + QStringLiteral("</h2>") + body;
}

}  // namespace

HelpViewer::HelpViewer(QString dataDir, QString executableDir)
    : dataDir_(std::move(dataDir)), executableDir_(std::move(executableDir)) {}

HelpViewer::~HelpViewer() = default;

QString HelpViewer::InstalledDataDir() { return QStringLiteral(FIRTREE_DATA_DIR); }

QStringList HelpViewer::SearchDirectories() const {
  QStringList dirs{QDir::currentPath()};
  const QString exeDir =
      executableDir_.isEmpty() ? QCoreApplication::applicationDirPath() : executableDir_;
  if (!exeDir.isEmpty()) {
    dirs << exeDir;
  }
  if (!dataDir_.isEmpty()) {
    dirs << dataDir_;
  }
  return dirs;
}

QString HelpViewer::LocateHelpFile(const QString& name) const {
  if (name.isEmpty()) {
    return {};
  }
  if (name.contains(QLatin1Char('/'))) {
    return QFileInfo(name).isFile() ? QFileInfo(name).absoluteFilePath() : QString();
  }
  for (const QString& dir : SearchDirectories()) {
    const QFileInfo candidate(QDir(dir).filePath(name));
    if (candidate.isFile()) {
      return candidate.absoluteFilePath();
    }
  }
  return {};
}

void HelpViewer::WinHelpA(QWidget* /*window*/, const std::string& file, unsigned command,
                          unsigned long data) {
  // The caller does not look at the outcome, so nothing may escape from here.
  try {
    if (command == HELP_CONTEXT) {
      ShowTopic(QString::fromStdString(file), data);
    } else if (command == HELP_QUIT) {
      Quit();
    }
  } catch (...) {
  }
}

void HelpViewer::ShowTopic(const QString& name, unsigned long context) {
  const QString path = LocateHelpFile(name);
  if (path.isEmpty()) {
    QString places;
    if (!name.contains(QLatin1Char('/'))) {
      places = QStringLiteral("<p>Файл искали в папках:</p><ul>");
      for (const QString& dir : SearchDirectories()) {
        places += QStringLiteral("<li>") + QDir::toNativeSeparators(dir).toHtmlEscaped() +
                  QStringLiteral("</li>");
      }
      places += QStringLiteral("</ul>");
    }
    Present(kViewerCaption,
            MessagePage(QStringLiteral("Справка недоступна"),
                        QStringLiteral("<p>Файл справки ") + Quoted(name) +
                            QStringLiteral(" не найден.</p>") + places),
            {});
    return;
  }

  QFile file(path);
  QString problem;
  if (QFileInfo(path).size() > kMaxDocumentBytes) {
    problem = QStringLiteral("файл слишком велик для справки");
  } else if (!file.open(QIODevice::ReadOnly)) {
    problem = file.errorString();
  }
  QByteArray bytes;
  if (problem.isEmpty()) {
    bytes = file.read(kMaxDocumentBytes + 1);
    if (file.error() != QFileDevice::NoError) {
      problem = file.errorString();
    } else if (bytes.size() > kMaxDocumentBytes) {
      problem = QStringLiteral("файл слишком велик для справки");
    }
  }
  if (!problem.isEmpty()) {
    Present(kViewerCaption,
            MessagePage(QStringLiteral("Справка недоступна"),
                        QStringLiteral("<p>Не удалось прочитать файл справки ") +
                            Quoted(QDir::toNativeSeparators(path)) + QStringLiteral(": ") +
                            problem.toHtmlEscaped() + QStringLiteral(".</p>")),
            {});
    return;
  }

  const std::optional<HelpTopic> topic = FindHelpTopic(QString::fromUtf8(bytes), context);
  if (!topic) {
    Present(kViewerCaption,
            MessagePage(QStringLiteral("Раздел не найден"),
                        QStringLiteral("<p>В файле справки ") +
                            Quoted(QDir::toNativeSeparators(path)) +
                            QStringLiteral(" нет раздела с контекстным номером ") +
                            QString::number(context) + QStringLiteral(".</p>")),
            {});
    return;
  }
  Present(topic->title.isEmpty() ? kViewerCaption : topic->title, topic->html,
          QFileInfo(path).absolutePath());
}

void HelpViewer::Present(const QString& caption, const QString& html, const QString& folder) {
  if (!window_) {
    window_ = std::make_unique<HelpBrowser>();
    window_->setObjectName(QStringLiteral("HelpViewer"));
    // Closing the main window ends the program even while help is open.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->resize(900, 700);
  }
  window_->setWindowTitle(caption);
  window_->ShowPage(html, folder);
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void HelpViewer::Quit() {
  if (window_) {
    window_->close();
  }
}

}  // namespace firtree
