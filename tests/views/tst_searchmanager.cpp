/*
 * Checks the find feature for text editors: a shared SearchManager, its dialog and the yellow
 * painting of matches. An Editor registers a text edit with the manager, keys sent to that edit
 * open the dialog or repeat the last search, and searchFor fills the dialog in and presses OK.
 * Results are read from the editor's selection, the formats of its text layout and the message
 * boxes caught by ScriptedPrompts. The manager and the settings are shared by the whole program,
 * so init empties the settings and cleanup shuts the manager down around each test.
 */
#include "app/vornsetting.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/searchdialog.h"
#include "views/searchhighlighter.h"
#include "views/searchmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

namespace {

// Positions: "abc" 0, "ab" 6, "ABC" 9, "(" 13, "abc" 17.
const QString kText = QStringLiteral("abc x ab\nABC (y) abc");

// QCOMPARE needs the operator== to compare matches, alone or in a list.
struct Match
{
    int start;
    int length;
    bool operator==(const Match &other) const { return start == other.start && length == other.length; }
};

// QCOMPARE finds this through the namespace of Match and prints a failed comparison as "9+3" for
// start and length. The caller frees the text with delete[], so it must come from qstrdup.
char *toString(const Match &match)
{
    return qstrdup(QByteArray::number(match.start) + "+" + QByteArray::number(match.length));
}

// The stretches of the document painted yellow, in document positions.
QList<Match> painted(const QTextEdit &editor)
{
    QList<Match> result;
    // The painting lies in the layout of each block and not in the document's own formats. A range
    // counts from the start of its block: the second line begins at 9, so its "abc" at 8 is
    // reported as 17.
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.background().color() == QColor(Qt::yellow))
                result.append({block.position() + range.start, range.length});
        }
    }
    return result;
}

Match selection(const QTextEdit &editor)
{
    const QTextCursor cursor = editor.textCursor();
    // The start is the smaller position whichever way the text was selected, so a match found
    // backward compares equal to one found forward.
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

// An editor registered for find, shown in a window of its own.
struct Editor
{
    explicit Editor(const QString &text = kText)
    {
        edit.setReadOnly(true);
        edit.setPlainText(text);
        edit.resize(300, 200);
        edit.show();
        SearchManager::GetInstance()->appendEditor(&edit);
    }
    // Runs while edit still exists, since members are destroyed after the destructor body.
    ~Editor() { SearchManager::GetInstance()->removeEditor(&edit); }

    QTextEdit edit;
};

// Gives null while no dialog is open. The helpers below use the result unchecked, so they may be
// called just while it is open; they ask anew each time because the dialog can be closed and
// replaced.
SearchDialog *dialog()
{
    return SearchManager::GetInstance()->dialog();
}

QComboBox *combo()
{
    return dialog()->findChild<QComboBox *>("combo_box_text");
}

QAbstractButton *button(QDialogButtonBox::StandardButton which)
{
    return dialog()->findChild<QDialogButtonBox *>("button_box")->button(which);
}

// Fills the open dialog as a person would and presses OK.
void searchFor(const QString &text, bool wholeWords = false, bool caseSensitive = false, bool backward = false)
{
    // Selecting the old text lets the first key replace it. The three options are set on each
    // call, so none carries over from an earlier search.
    combo()->lineEdit()->selectAll();
    QTest::keyClicks(combo()->lineEdit(), text);
    dialog()->findChild<QCheckBox *>("check_box_word")->setChecked(wholeWords);
    dialog()->findChild<QCheckBox *>("check_box_case")->setChecked(caseSensitive);
    dialog()->findChild<QCheckBox *>("check_box_back")->setChecked(backward);
    QTest::mouseClick(button(QDialogButtonBox::Ok), Qt::LeftButton);
}

QStringList history()
{
    QStringList texts;
    for (int i = 0; i < combo()->count(); ++i)
        texts.append(combo()->itemText(i));
    return texts;
}

} // namespace

// Lets QFETCH and addColumn carry Match, and with it QList<Match>, in a QVariant. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Match)

class TestSearchManager : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The history and options live in VornSetting and other dialog state under the QSettings
        // group, so both are emptied.
        VornSetting::getInstance()->clear();
        QSettings().remove(QStringLiteral("SearchDialog"));
    }

    void cleanup()
    {
        // The editors of a test are local to it and have already been removed from the manager
        // when this runs.
        SearchManager::Shut();
        // Objects given to deleteLater wait for an event loop, and none runs between tests, so
        // their deletion is carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void searches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<Match>("found");
        QTest::addColumn<QList<Match>>("paint");

        // The dot stands for any character, and with case off the pattern finds "ABC" as well.
        QTest::newRow("a.c is a pattern") << "a.c" << false << false << false << Match{0, 3}
                                          << QList<Match>{{0, 3}, {9, 3}, {17, 3}};
        // A lone "(" is no valid regular expression. The search falls back to the plain character
        // at 13, while the painting shows nothing.
        QTest::newRow("lone bracket found literally") << "(" << false << false << false << Match{13, 1}
                                                      << QList<Match>{};
        // The "ab" at 0, 9 and 17 is part of a longer word, which leaves the one at 6.
        QTest::newRow("whole words skip abc") << "ab" << true << false << false << Match{6, 2}
                                              << QList<Match>{{6, 2}};
        QTest::newRow("case off") << "ABC" << false << false << false << Match{0, 3}
                                  << QList<Match>{{0, 3}, {9, 3}, {17, 3}};
        QTest::newRow("case on") << "ABC" << false << true << false << Match{9, 3} << QList<Match>{{9, 3}};
        // The cursor starts at 0 with nothing before it, so the search goes round to the end and
        // finds 17. Case is on, so the "ABC" at 9 is not painted.
        QTest::newRow("backward from the start finds the last") << "abc" << false << true << true << Match{17, 3}
                                                                << QList<Match>{{0, 3}, {17, 3}};
        QTest::newRow("backward literal") << "(" << false << false << true << Match{13, 1} << QList<Match>{};
    }

    void searches()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholeWords);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, backward);
        QFETCH(Match, found);
        QFETCH(QList<Match>, paint);

        ScriptedPrompts prompts;
        Editor editor;
        QTest::keyClick(&editor.edit, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog());
        searchFor(text, wholeWords, caseSensitive, backward);

        QCOMPARE(prompts.calls().size(), 0);
        QCOMPARE(selection(editor.edit), found);
        QCOMPARE(painted(editor.edit), paint);
        QCOMPARE(editor.edit.toPlainText(), kText);
    }

    void repeatGoesRoundTheDocument()
    {
        ScriptedPrompts prompts;
        Editor editor;
        // With no text to repeat yet, F3 acts like the find command.
        QTest::keyClick(&editor.edit, Qt::Key_F3);
        QVERIFY2(dialog(), "F3 without a previous search opens the dialog");
        searchFor("abc");
        // The search from the dialog stops at 0, so F3 goes to 9 and 17, round to 0 and on to 9.
        const QList<Match> forward{{9, 3}, {17, 3}, {0, 3}, {9, 3}};
        for (const Match &next : forward) {
            QTest::keyClick(&editor.edit, Qt::Key_F3);
            QCOMPARE(selection(editor.edit), next);
        }
        // Shift+F3 goes back, and from the first match round to the last one.
        const QList<Match> backward{{0, 3}, {17, 3}, {9, 3}};
        for (const Match &previous : backward) {
            QTest::keyClick(&editor.edit, Qt::Key_F3, Qt::ShiftModifier);
            QCOMPARE(selection(editor.edit), previous);
        }
        QCOMPARE(prompts.calls().size(), 0);
        QCOMPARE(editor.edit.toPlainText(), kText);
    }

    void textFoundNowhereIsReported_data()
    {
        QTest::addColumn<bool>("backward");
        QTest::newRow("forward") << false;
        QTest::newRow("backward") << true;
    }

    void textFoundNowhereIsReported()
    {
        QFETCH(bool, backward);
        ScriptedPrompts prompts;
        Editor editor;
        QTest::keyClick(&editor.edit, Qt::Key_F, Qt::ControlModifier);
        prompts.answerMessage(QMessageBox::Ok);
        searchFor("xyz", false, false, backward);

        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call &call = prompts.calls().at(0);
        QCOMPARE(call.title, QStringLiteral("Search"));
        QCOMPARE(call.text, QStringLiteral("The following specified text was not found:\n'xyz'"));
        QCOMPARE(call.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // The message belongs to the editor that was searched, not to the dialog.
        QCOMPARE(call.parent, &editor.edit);
        QVERIFY2(dialog(), "OK leaves the dialog open");
    }

    void ctrlFTakesTheSelectedText()
    {
        Editor editor;
        QTextCursor cursor(editor.edit.document());
        // Positions 9 to 12 hold "ABC". The selected text enters the history as soon as the dialog
        // opens, before any search.
        cursor.setPosition(9);
        cursor.setPosition(12, QTextCursor::KeepAnchor);
        editor.edit.setTextCursor(cursor);
        QTest::keyClick(&editor.edit, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialog());
        QVERIFY(dialog()->isVisible());
        QCOMPARE(dialog()->getText(), QStringLiteral("ABC"));
        QCOMPARE(history(), QStringList{"ABC"});
    }

    void escapeClearsThePaintingUntilTheNextRepeat()
    {
        ScriptedPrompts prompts;
        Editor editor;
        QTest::keyClick(&editor.edit, Qt::Key_F, Qt::ControlModifier);
        searchFor("abc");
        QCOMPARE(painted(editor.edit).size(), 3);

        QTest::keyClick(&editor.edit, Qt::Key_Escape);
        QVERIFY(painted(editor.edit).isEmpty());
        QVERIFY2(!dialog(), "Escape closes the dialog");

        // The text of the last search survives Escape: F3 paints the three matches again and moves
        // on from the one at 0 to the one at 9.
        QTest::keyClick(&editor.edit, Qt::Key_F3);
        QCOMPARE(painted(editor.edit).size(), 3);
        QCOMPARE(selection(editor.edit), (Match{9, 3}));
        QCOMPARE(editor.edit.toPlainText(), kText);
    }

    void repeatInASecondEditorPaintsThereFirst()
    {
        ScriptedPrompts prompts;
        Editor first;
        Editor second(QStringLiteral("one abc two abc"));
        QTest::keyClick(&first.edit, Qt::Key_F, Qt::ControlModifier);
        searchFor("abc");
        QVERIFY(painted(second.edit).isEmpty());

        // The second editor has its own cursor at 0, so the repeat starts there and stops at 4
        // instead of going on from the first editor's match.
        QTest::keyClick(&second.edit, Qt::Key_F3);
        QCOMPARE(painted(second.edit), (QList<Match>{{4, 3}, {12, 3}}));
        QCOMPARE(selection(second.edit), (Match{4, 3}));

        // The find command from the second editor takes the open dialog along, still a window.
        QTest::keyClick(&second.edit, Qt::Key_F, Qt::ControlModifier);
        // Giving a widget a new parent with setParent hides it and, unless the window flags are
        // passed along, turns it into an embedded child. The next two checks guard against both.
        QCOMPARE(dialog()->parentWidget(), &second.edit);
        QVERIFY(dialog()->isWindow());
        QVERIFY(dialog()->isVisible());
        searchFor("two");
        QCOMPARE(selection(second.edit), (Match{8, 3}));
    }

    void cancelClosesAndSavesTheHistory()
    {
        ScriptedPrompts prompts;
        Editor editor;
        QTest::keyClick(&editor.edit, Qt::Key_F, Qt::ControlModifier);
        searchFor("abc");
        searchFor("ab");
        searchFor("abc");
        // Searching for "abc" again moves it to the front and adds no second entry.
        QCOMPARE(history(), (QStringList{"abc", "ab"}));
        QVERIFY(dialog()->isVisible());

        QTest::mouseClick(button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(!dialog());
        // The closed dialog is deleted later, so the deletion is carried out before its stored
        // history is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QVariantMap stored = VornSetting::getInstance()->value("Search").toMap();
        QCOMPARE(stored.value("text").toStringList(), (QStringList{"abc", "ab"}));

        // The last search outlives the dialog.
        QTest::keyClick(&editor.edit, Qt::Key_F3);
        QVERIFY(!dialog());
        // The searches stopped at 0, 6 and 9 (the "ABC", as case is off), so the repeat goes on to
        // 17.
        QCOMPARE(selection(editor.edit), (Match{17, 3}));
    }

    void historyAndOptionsPersistAcrossRuns()
    {
        {
            // The inner scope destroys the dialog before the settings are saved, because that is
            // when it hands over its history and options.
            SearchDialog dialog(nullptr, QString());
            for (int i = 0; i < 35; ++i)
                dialog.handleTextItems(QStringLiteral("text %1").arg(i));
            dialog.findChild<QCheckBox *>("check_box_word")->setChecked(true);
            dialog.findChild<QCheckBox *>("check_box_back")->setChecked(true);
        }
        VornSetting::getInstance()->saveSetting();
        // Emptying the values in memory ensures that what is read next comes from the saved
        // settings.
        VornSetting::getInstance()->clear();
        VornSetting::getInstance()->loadSetting();

        SearchDialog dialog(nullptr, QStringLiteral("text 20"));
        auto *box = dialog.findChild<QComboBox *>("combo_box_text");
        // Of the 35 texts the newest 30 stay, "text 34" down to "text 5". Opening with "text 20"
        // moves that entry to the front, so the count stays at 30, "text 34" comes second and
        // "text 5" stays last, at index 29.
        QCOMPARE(box->count(), 30);
        QCOMPARE(box->itemText(0), QStringLiteral("text 20"));
        QCOMPARE(box->itemText(1), QStringLiteral("text 34"));
        QCOMPARE(box->findText("text 5"), 29);
        QVERIFY(dialog.getWholeWords());
        QVERIFY(!dialog.getCaseSensitive());
        QVERIFY(dialog.getBackward());
    }

    void storedValueOfAnotherShapeIsIgnored_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text") << QVariant(QStringLiteral("abc"));
        QTest::newRow("number") << QVariant(3.0);
        QTest::newRow("list") << QVariant(QVariantList{QStringLiteral("abc")});
        // QVariant would turn "yes" and 1.0 into true and "abc" into a list of one entry, so the
        // dialog has to check the type of each member and not just convert it.
        QTest::newRow("members of other types")
            << QVariant(QVariantMap{{"text", QStringLiteral("abc")}, {"whole_words", QStringLiteral("yes")},
                                    {"case_sensitive", 1.0}, {"backward", QVariantList{true}}});
    }

    void storedValueOfAnotherShapeIsIgnored()
    {
        QFETCH(QVariant, stored);
        // The value must be in place before the dialog is built, since that is when it is read.
        VornSetting::getInstance()->insert("Search", stored);
        SearchDialog dialog(nullptr, QString());
        QCOMPARE(dialog.findChild<QComboBox *>("combo_box_text")->count(), 0);
        QVERIFY(!dialog.getWholeWords());
        QVERIFY(!dialog.getCaseSensitive());
        QVERIFY(!dialog.getBackward());
    }

    void removedEditorKeepsItsKeysAndText()
    {
        QTextEdit edit;
        edit.setPlainText(kText);
        SearchManager *manager = SearchManager::GetInstance();
        manager->appendEditor(&edit);
        // Registering an editor twice must not give its document a second highlighter, and a
        // single removeEditor undoes both calls.
        manager->appendEditor(&edit);
        QVERIFY(manager->findHighlighter(&edit));
        QCOMPARE(edit.document()->findChildren<SearchHighlighter *>().size(), 1);
        manager->removeEditor(&edit);
        QVERIFY(!manager->findHighlighter(&edit));
        // The key no longer reaches the manager, so no dialog opens.
        QTest::keyClick(&edit, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!dialog());
        // The manager is a QObject but no text editor, so it must be turned down.
        QVERIFY(!manager->addHighlighter(manager));
    }
};

MORVANDE_TEST_MAIN(TestSearchManager)
#include "tst_searchmanager.moc"
