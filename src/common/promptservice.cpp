#include "common/promptservice.h"

#include "common/windowgeometry.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {
PromptService *s_installed = nullptr;

PromptService *interactiveService()
{
    static PromptService interactive;
    return &interactive;
}

// Places a question over the middle of its parent's window each time it shows, its frame
// taken into account by one rule: Qt's own placement guesses the frame from whichever
// windows happen to show, so that questions asked in a row would open at different places
// and a second click where the last one's button was would miss. The box takes its size as
// it shows (after this filter has seen the show): it is placed again at that size; and once
// the window manager has framed it, with its own frame, where the frame was guessed before.
class QuestionPlacer : public QObject
{
public:
    explicit QuestionPlacer(QWidget *box)
        : QObject(box)
        , m_box(box)
    {
        box->installEventFilter(this);
        m_still.setSingleShot(true);
        m_still.setInterval(kStillMs);
        connect(&m_still, &QTimer::timeout, this, [this] {
            // A parent still being framed (the main window at the start of the program) has
            // its middle where its frame will not be: its frame first.
            const QWidget *parent = m_box->parentWidget() ? m_box->parentWidget()->window() : nullptr;
            const QWindow *parentHandle = parent && parent->isVisible() ? parent->windowHandle() : nullptr;
            if (parentHandle && parentHandle->frameMargins().isNull() && ++m_parentWaits < kParentWaits) {
                m_still.start();
                return;
            }
            m_framed = true;
            if (m_handle)
                m_handle->removeEventFilter(this);
            WindowGeometry::centreOnParent(m_box);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_box && type == QEvent::Show) {
            m_showing = true;
            place();
            if (QWindow *handle = m_box->windowHandle()) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
            if (m_box->parentWidget()) {
                m_parent = m_box->parentWidget()->window();
                m_parent->installEventFilter(this);
            }
            // The box is on the screen once the event loop runs: later sizes are the user's.
            QTimer::singleShot(0, this, [this] {
                m_showing = false;
                m_box->setAttribute(Qt::WA_Moved, false);
            });
        } else if (watched == m_box && type == QEvent::Resize && m_showing) {
            place();
        } else if (watched == m_handle && (type == QEvent::Expose || type == QEvent::Move) && !m_framed
                   && !m_handle->frameMargins().isNull()) {
            // Once the frame holds still: while the manager frames the window its place may
            // for a moment be the inside's.
            m_still.start();
        } else if (watched == m_parent && (type == QEvent::Move || type == QEvent::Resize)) {
            // The parent is still being placed (the main window fitted to the screen as the
            // program starts): the question follows its middle once it holds still.
            m_still.start();
        }
        return false;
    }

private:
    void place()
    {
        WindowGeometry::centreOnParent(m_box);
        // Kept from the dialog's own placement, which follows this filter.
        m_box->setAttribute(Qt::WA_Moved, true);
    }

    static constexpr int kStillMs = 150;
    static constexpr int kParentWaits = 20;
    int m_parentWaits = 0;
    QWidget *m_box;
    QPointer<QWindow> m_handle;
    QPointer<QWidget> m_parent;
    QTimer m_still;
    bool m_showing = false;
    bool m_framed = false;
};
} // namespace

PromptService::~PromptService()
{
    if (s_installed == this)
        s_installed = nullptr;
}

PromptService *PromptService::getInstance()
{
    if (s_installed)
        return s_installed;
    return interactiveService();
}

PromptService *PromptService::setInstance(PromptService *service)
{
    PromptService *previous = s_installed;
    s_installed = service;
    return previous;
}

QMessageBox::StandardButton PromptService::message(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                                   const QString &text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton, Qt::TextFormat textFormat,
                                                   const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    // Built as QMessageBox's static functions build theirs, so that a box asked through here
    // looks and behaves the same: without a default button given, the first button of the
    // accept role (Ok, Save, Open, ...) becomes the default.
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(textFormat);
    auto *buttonBox = box.findChild<QDialogButtonBox *>();
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const uint standard = uint(buttons) & mask;
        if (!standard)
            continue;
        QPushButton *button = box.addButton(QMessageBox::StandardButton(standard));
        const auto label = buttonTexts.constFind(QMessageBox::StandardButton(standard));
        if (label != buttonTexts.constEnd())
            button->setText(label.value());
        if (box.defaultButton())
            continue;
        if (defaultButton == QMessageBox::NoButton
                ? buttonBox && buttonBox->buttonRole(button) == QDialogButtonBox::AcceptRole
                : standard == uint(defaultButton))
            box.setDefaultButton(button);
    }
    new QuestionPlacer(&box);
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

int PromptService::form(QDialog *form, QMessageBox::Icon icon, QWidget *parent, const QString &title,
                        const QString &text, QMessageBox::StandardButtons buttons,
                        QMessageBox::StandardButton defaultButton)
{
    // The form's own exec() asks this service: the dialog's is the one that shows it.
    if (this == interactiveService())
        return form->QDialog::exec();
    const QMessageBox::StandardButton answer =
        message(icon, parent, title, text, buttons, defaultButton, Qt::PlainText);
    return isAccepting(answer) ? QDialog::Accepted : QDialog::Rejected;
}

bool PromptService::isAccepting(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
    case QMessageBox::Save:
    case QMessageBox::SaveAll:
    case QMessageBox::Open:
    case QMessageBox::Yes:
    case QMessageBox::YesToAll:
    case QMessageBox::Retry:
    case QMessageBox::Ignore:
    case QMessageBox::Reset:
    case QMessageBox::RestoreDefaults:
        return true;
    default:
        return false;
    }
}

QString PromptService::openFile(QWidget *parent, const QString &title, const QString &startPath, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, chooserStart(startPath, false), filter);
}

QString PromptService::saveFile(QWidget *parent, const QString &title, const QString &startPath, const QString &filter,
                                SaveMode mode, QString *selectedFilter)
{
    QString selected;
    const QString chosen = chooseSaveFile(parent, title, startPath, filter, mode, &selected);
    // Nothing said of a selection: a chooser starts on the filter's first kind.
    if (selected.isEmpty())
        selected = filter.section(QStringLiteral(";;"), 0, 0);
    if (selectedFilter)
        *selectedFilter = chosen.isEmpty() ? QString() : selected;
    return withFilterSuffix(chosen, filter, selected);
}

QString PromptService::chooseSaveFile(QWidget *parent, const QString &title, const QString &startPath,
                                      const QString &filter, SaveMode mode, QString *selectedFilter)
{
    // Built as QFileDialog::getSaveFileName builds its own, but Qt's chooser adds a suffix
    // only to a name without a dot, and asks about replacing the file as the name was typed:
    // here the name gets the selected kind's suffix first, and the question is about the file
    // that name stands for. Answered No, the chooser opens again on that name.
    QString start = chooserStart(startPath, true);
    QString selected;
    for (;;) {
        QFileDialog dialog(parent, title, start, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!selected.isEmpty())
            dialog.selectNameFilter(selected);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        selected = dialog.selectedNameFilter();
        const QString chosen = withFilterSuffix(dialog.selectedFiles().value(0), filter, selected);
        if (selectedFilter)
            *selectedFilter = selected;
        if (chosen.isEmpty() || mode == SaveMode::Append || !QFileInfo::exists(chosen))
            return chosen;
        const QMessageBox::StandardButton answer =
            message(QMessageBox::Warning, parent, title,
                    QCoreApplication::translate("PromptService", "%1 already exists.\nDo you want to replace it?")
                        .arg(QFileInfo(chosen).fileName()),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Qt::PlainText);
        if (answer == QMessageBox::Yes)
            return chosen;
        start = chosen;
    }
}

QStringList PromptService::filterSuffixes(const QString &filter)
{
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    QStringList suffixes;
    const QStringList kinds = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    for (const QString &kind : kinds) {
        const QRegularExpressionMatch inBrackets = patterns.match(kind);
        const QString list = inBrackets.hasMatch() ? inBrackets.captured(1) : kind;
        for (const QString &pattern : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!pattern.startsWith(QLatin1String("*.")))
                continue;
            const QString suffix = pattern.mid(2);
            // "*.*" and the like name every kind of file.
            if (suffix.isEmpty() || suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?'))
                || suffix.contains(QLatin1Char('[')))
                continue;
            if (!suffixes.contains(suffix, Qt::CaseInsensitive))
                suffixes.append(suffix);
        }
    }
    return suffixes;
}

QString PromptService::filterSuffix(const QString &filter)
{
    const QStringList suffixes = filterSuffixes(filter);
    return suffixes.size() == 1 ? suffixes.first() : QString();
}

QString PromptService::withFilterSuffix(const QString &path, const QString &filter, const QString &selectedFilter)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    QString name = QFileInfo(path).fileName();
    // A name typed with a dot at its end ("report.") asks for the suffix that follows it, not
    // for a second dot before it ("report..csv").
    int dots = 0;
    while (dots < name.size() && name.at(name.size() - 1 - dots) == QLatin1Char('.'))
        ++dots;
    if (dots == name.size())
        return path;
    name.chop(dots);
    const QString base = path.left(path.size() - dots);
    if (name.isEmpty())
        return path;
    // Nothing said of a selection: a chooser starts on the filter's first kind.
    const QString kind = selectedFilter.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : selectedFilter;
    const QStringList suffixes = filterSuffixes(kind);
    if (!suffixes.isEmpty()) {
        for (const QString &suffix : suffixes) {
            if (name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
                return base;
        }
        return base + QLatin1Char('.') + suffixes.first();
    }
    // A kind of every file: a name with a suffix of its own keeps it.
    const QString suffix = filterSuffix(filter);
    if (suffix.isEmpty() || name.contains(QLatin1Char('.')))
        return dots > 0 && !suffix.isEmpty() ? base : path;
    return base + QLatin1Char('.') + suffix;
}

QString PromptService::withWrittenSuffix(const QString &path, const QString &suffix)
{
    if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString PromptService::fileNameOf(const QString &title)
{
    static const QRegularExpression forbidden(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]+"));
    QString name = title;
    name.remove(QStringLiteral("[*]"));
    name.remove(QLatin1Char('&'));
    name.replace(forbidden, QStringLiteral(" "));
    return name.simplified();
}

QString PromptService::folder(QWidget *parent, const QString &title, const QString &startPath)
{
    return QFileDialog::getExistingDirectory(parent, title, chooserStart(startPath, false));
}

QString PromptService::documentsFolder()
{
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString PromptService::chooserStart(const QString &startPath, bool forSaving)
{
    if (startPath.isEmpty())
        return documentsFolder();
    if (QFileInfo::exists(startPath))
        return startPath;
    // A chooser handed a folder that does not exist takes its last part for a file name:
    // "Documents" proposed in the home folder, and saved as a file of that name.
    QString path = QDir::cleanPath(QFileInfo(startPath).absoluteFilePath());
    const QString documents =
        QDir::cleanPath(QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0));
    bool moved = false;
    if (!documents.isEmpty() && !QFileInfo(documents).isDir()
        && (path == documents || path.startsWith(documents + QLatin1Char('/')))) {
        path = QDir::cleanPath(QDir::homePath() + path.mid(documents.size()));
        if (QFileInfo::exists(path))
            return path;
        moved = true;
    }
    const QFileInfo start(path);
    const bool folderExists = QFileInfo(start.absolutePath()).isDir();
    if (forSaving && folderExists && !moved)
        return startPath; // a new name in an existing folder
    const QString folder = folderExists ? start.absolutePath() : documentsFolder();
    return forSaving ? QDir(folder).filePath(start.fileName()) : folder;
}

QColor PromptService::colour(QWidget *parent, const QString &title, const QColor &initial, bool alphaAllowed)
{
    const QColorDialog::ColorDialogOptions options =
        alphaAllowed ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions();
    return QColorDialog::getColor(initial, parent, title, options);
}
