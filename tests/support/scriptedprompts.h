#pragma once

#include "common/promptservice.h"

#include <QList>
#include <QVariant>

#include <functional>

// The prompt service of a test: while it exists it is the service in use, records every
// question and chooser the code under test opens, and answers each from a queue the test
// fills beforehand, so no modal window ever waits for a person.
//
//     ScriptedPrompts prompts;
//     prompts.answerMessage(QMessageBox::Yes);
//     dialog.reject();                                   // asks "Do you want to break ...?"
//     QCOMPARE(prompts.calls().size(), 1);
//     QCOMPARE(prompts.calls().at(0).text, QStringLiteral("Do you want to break this process?"));
//
// Answers are used in the order queued, each by a call of its own kind. The test fails
// (and the code under test sees a cancelled prompt: NoButton, an empty path, an invalid
// colour) when a call comes with no answer queued or with an answer of another kind queued,
// and, at destruction, when queued answers were never asked for.
class ScriptedPrompts : public PromptService
{
public:
    enum class Kind { Message, OpenFile, SaveFile, Folder, Colour };

    // One call of the code under test, as it asked it.
    struct Call
    {
        Kind kind = Kind::Message;
        const QWidget *parent = nullptr; // for identity checks only; may be gone by now
        QString title;
        QString text;     // message boxes
        QString path;     // choosers: the start path, as the code under test gave it
        QString start;    // choosers: where a person sees the chooser start (chooserStart)
        QString filter;   // open and save choosers
        SaveMode saveMode = SaveMode::Replace; // save chooser
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        Qt::TextFormat textFormat = Qt::AutoText;
        QMap<QMessageBox::StandardButton, QString> buttonTexts; // relabelled buttons only
        QColor initialColour; // colour chooser
        bool alphaAllowed = false;

        // One line for failure messages: "message box 'Title': text".
        QString describe() const;
    };

    // Runs when its answer is taken, before the code under test gets it: a test can look at
    // the windows as they stand while the question is open.
    using OnAsked = std::function<void(const Call &)>;

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    void answerMessage(QMessageBox::StandardButton button, const OnAsked &onAsked = {});
    void answerOpenFile(const QString &path, const OnAsked &onAsked = {}); // empty: cancelled
    void answerSaveFile(const QString &path, const OnAsked &onAsked = {});
    // A name chosen with one of the chooser's filters selected ("PDF (*.pdf)"); without one
    // the chooser's first filter counts as selected, as in a person's chooser.
    void answerSaveFile(const QString &path, const QString &selectedFilter, const OnAsked &onAsked = {});
    void answerFolder(const QString &path, const OnAsked &onAsked = {});
    void answerColour(const QColor &colour, const OnAsked &onAsked = {}); // invalid: cancelled

    // Every call so far, in order, answered or not.
    const QList<Call> &calls() const { return m_calls; }
    // Answers queued and not yet asked for.
    int pendingAnswers() const { return m_answers.size(); }
    // Forgets the calls recorded so far (the queue stays).
    void clearCalls() { m_calls.clear(); }

    QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget *parent, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        Qt::TextFormat textFormat = Qt::AutoText,
                                        const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {}) override;
    QString openFile(QWidget *parent, const QString &title, const QString &startPath, const QString &filter) override;
    QString folder(QWidget *parent, const QString &title, const QString &startPath) override;
    QColor colour(QWidget *parent, const QString &title, const QColor &initial, bool alphaAllowed) override;

    static QString kindName(Kind kind);

protected:
    // The answer as queued; the service adds the filter's suffix to it as to a person's choice.
    QString chooseSaveFile(QWidget *parent, const QString &title, const QString &startPath, const QString &filter,
                           SaveMode mode, QString *selectedFilter) override;

private:
    struct Answer
    {
        Kind kind;
        QVariant value;
        OnAsked onAsked;
    };

    void queue(Kind kind, const QVariant &value, const OnAsked &onAsked);
    // Records the call and returns its answer; an invalid value when none fits (test failed).
    QVariant take(const Call &call);
    static void fail(const QString &message);

    QList<Call> m_calls;
    QList<Answer> m_answers;
    PromptService *m_previous = nullptr;
};
