/*
 * Stands in for the application's prompt service during a test and answers prompts from a queue
 * instead of opening windows. The answer methods append an expected kind, a value and an optional
 * callback to the queue. When the code under test asks something, the matching override packs its
 * arguments into a Call and passes it to take(), which records it, checks the kind and hands back
 * the front value for the override to convert. A mismatch fails the test but still returns, so the
 * overrides turn an invalid value into a cancelled prompt.
 */
#include "support/scriptedprompts.h"

#include <QTest>

QString ScriptedPrompts::Call::describe() const
{
    QString line = kindName(kind) + QStringLiteral(" '") + title + QLatin1Char('\'');
    if (kind == Kind::Message)
        line += QStringLiteral(": ") + text;
    else if (!path.isEmpty())
        line += QStringLiteral(" at ") + path;
    return line;
}

// Installs itself as the service in use and keeps the one it replaced, so nested instances have to
// be destroyed in reverse order of creation.
ScriptedPrompts::ScriptedPrompts()
    : m_previous(PromptService::setInstance(this))
{
}

ScriptedPrompts::~ScriptedPrompts()
{
    PromptService::setInstance(m_previous);
    // A test that has already failed may have stopped before its remaining prompts, so leftovers
    // are reported only when nothing else has failed.
    if (!m_answers.isEmpty() && !QTest::currentTestFailed()) {
        fail(QStringLiteral("%1 scripted answers never asked for, the first for: %2")
                 .arg(m_answers.size())
                 .arg(kindName(m_answers.first().kind)));
    }
}

// The failure is recorded and control comes back to the caller, which must still produce a result.
void ScriptedPrompts::fail(const QString &message)
{
    // A failed verification rather than QFAIL, so that a test can expect the failure.
    QTest::qVerify(false, "scripted prompt", qPrintable(message), __FILE__, __LINE__);
}

QString ScriptedPrompts::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Message:
        return QStringLiteral("message box");
    case Kind::OpenFile:
        return QStringLiteral("open-file chooser");
    case Kind::SaveFile:
        return QStringLiteral("save-file chooser");
    case Kind::Folder:
        return QStringLiteral("folder chooser");
    case Kind::Colour:
        return QStringLiteral("colour chooser");
    }
    return {};
}

void ScriptedPrompts::answerMessage(QMessageBox::StandardButton button, const OnAsked &onAsked)
{
    queue(Kind::Message, int(button), onAsked);
}

void ScriptedPrompts::answerOpenFile(const QString &path, const OnAsked &onAsked)
{
    queue(Kind::OpenFile, path, onAsked);
}

void ScriptedPrompts::answerSaveFile(const QString &path, const OnAsked &onAsked)
{
    // A list of one, since chooseSaveFile() reads the path at index 0 and the filter at index 1;
    // the missing second entry reads as an empty filter.
    queue(Kind::SaveFile, QStringList{path}, onAsked);
}

void ScriptedPrompts::answerSaveFile(const QString &path, const QString &selectedFilter, const OnAsked &onAsked)
{
    queue(Kind::SaveFile, QStringList{path, selectedFilter}, onAsked);
}

void ScriptedPrompts::answerFolder(const QString &path, const OnAsked &onAsked)
{
    queue(Kind::Folder, path, onAsked);
}

void ScriptedPrompts::answerColour(const QColor &colour, const OnAsked &onAsked)
{
    queue(Kind::Colour, colour, onAsked);
}

void ScriptedPrompts::queue(Kind kind, const QVariant &value, const OnAsked &onAsked)
{
    m_answers.append({kind, value, onAsked});
}

QVariant ScriptedPrompts::take(const Call &call)
{
    // Recorded before the checks, so calls() also shows a prompt that had no fitting answer.
    m_calls.append(call);
    QString failure;
    if (m_answers.isEmpty())
        failure = QStringLiteral("Unexpected ") + call.describe();
    else if (m_answers.first().kind != call.kind)
        failure = QStringLiteral("Answer queued for: %1; asked: %2").arg(kindName(m_answers.first().kind), call.describe());
    // An answer of the wrong kind stays at the front: with a folder answer queued, a message box
    // fails and a folder chooser after it still gets its path.
    if (!failure.isEmpty()) {
        fail(failure);
        return {};
    }
    // Removed before the callback runs, so a prompt opened from within the callback takes the next
    // answer, not this one again.
    const Answer answer = m_answers.takeFirst();
    if (answer.onAsked)
        answer.onAsked(call);
    return answer.value;
}

QMessageBox::StandardButton ScriptedPrompts::message(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                                     const QString &text, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton,
                                                     Qt::TextFormat textFormat,
                                                     const QMap<QMessageBox::StandardButton, QString> &buttonTexts)
{
    Call call;
    call.kind = Kind::Message;
    call.parent = parent;
    call.title = title;
    call.text = text;
    call.icon = icon;
    call.buttons = buttons;
    call.defaultButton = defaultButton;
    call.textFormat = textFormat;
    call.buttonTexts = buttonTexts;
    const QVariant answer = take(call);
    return answer.isValid() ? QMessageBox::StandardButton(answer.toInt()) : QMessageBox::NoButton;
}

QString ScriptedPrompts::openFile(QWidget *parent, const QString &title, const QString &startPath,
                                  const QString &filter)
{
    Call call;
    call.kind = Kind::OpenFile;
    call.parent = parent;
    call.title = title;
    call.path = startPath;
    call.start = chooserStart(startPath, false);
    call.filter = filter;
    return take(call).toString();
}

QString ScriptedPrompts::chooseSaveFile(QWidget *parent, const QString &title, const QString &startPath,
                                        const QString &filter, SaveMode mode, QString *selectedFilter)
{
    Call call;
    call.kind = Kind::SaveFile;
    call.parent = parent;
    call.title = title;
    call.path = startPath;
    call.start = chooserStart(startPath, true);
    call.filter = filter;
    call.saveMode = mode;
    const QStringList answer = take(call).toStringList();
    // The whole entry has to match: for "PDF (*.pdf);;PNG (*.png)" the answer "PDF (*.pdf)" passes
    // and "PDF" fails. An answer without a filter skips the check, and a failure here does not
    // stop the path from being returned.
    if (!answer.value(1).isEmpty() && !filter.split(QStringLiteral(";;")).contains(answer.value(1)))
        fail(QStringLiteral("Selected filter '%1' is not one of the chooser's: %2").arg(answer.value(1), filter));
    if (selectedFilter)
        *selectedFilter = answer.value(1);
    return answer.value(0);
}

QString ScriptedPrompts::folder(QWidget *parent, const QString &title, const QString &startPath)
{
    Call call;
    call.kind = Kind::Folder;
    call.parent = parent;
    call.title = title;
    call.path = startPath;
    call.start = chooserStart(startPath, false);
    return take(call).toString();
}

QColor ScriptedPrompts::colour(QWidget *parent, const QString &title, const QColor &initial, bool alphaAllowed)
{
    Call call;
    call.kind = Kind::Colour;
    call.parent = parent;
    call.title = title;
    call.initialColour = initial;
    call.alphaAllowed = alphaAllowed;
    const QVariant answer = take(call);
    return answer.isValid() ? answer.value<QColor>() : QColor();
}
