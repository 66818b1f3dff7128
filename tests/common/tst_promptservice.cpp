/*
 * Tests the prompt service in two ways: with real modal Qt windows that a timer operates, and with
 * a scripted service that hands out queued answers. A real window blocks its caller, so a test
 * first arms a watcher, then calls the service, and compares what the watcher saw once the call
 * has returned. A scripted service takes the place of the one that getInstance() returns while the
 * object lives, so declaring it in a test is enough to switch over. The tests share that instance
 * and the documents folder under the home folder, and leave both as they found them. Functions
 * ending in _data supply the rows for the test of the same name.
 */
#include "common/promptservice.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {
// Runs handle on the next modal window of type T once it is shown (the real service's
// boxes and choosers are modal and block in their own loop).
template<typename T>
void whenShown(const std::function<void(T *)> &handle)
{
    // On the heap, because this function returns before the window opens. Call it ahead of the
    // service call that shows the window, as that call does not come back until the window is
    // closed. The timer goes on polling until a window of type T is seen.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Timer and handle are captured by value, since the parameters are gone by the first tick.
    // References that a test captures in its own handler stay valid, because the test is still
    // waiting inside the service call when the handler runs.
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
        // A modal window of another type, or one not yet visible, is passed over and looked at
        // again at the next tick. A watcher for a file chooser therefore ignores a question box
        // that lies on top of it.
        if (!window || !window->isVisible())
            return;
        // Stopped before handle runs, because handle may enter an event loop of its own, for
        // instance through a question box opened by accept(), and the timer would then fire again
        // inside it.
        timer->stop();
        // Deletion is deferred because the lambda being executed belongs to this timer's
        // connection: deleting the timer here would destroy the captured handle before it is
        // called. Qt holds the deletion back until control returns to the event loop that it was
        // requested in, so a nested loop does not trigger it.
        timer->deleteLater();
        handle(window);
    });
    timer->start();
}

// Creates an empty file by opening it for writing, which also empties a file that is already
// there. The absolute path is returned so that it can be compared with a chooser's answer.
QString touch(const QString &folder, const QString &name)
{
    QFile file(folder + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    return QFileInfo(file).absoluteFilePath();
}
} // namespace

// Qt Test keeps table values by their metatype, so addColumn() and QFETCH need these declarations
// for the QMessageBox types. They have to stand at global scope and before the first use.
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)
Q_DECLARE_METATYPE(QMessageBox::StandardButtons)

class TestPromptService : public QObject
{
    Q_OBJECT
private slots:
    void messageBoxShowsTheQuestionAndReturnsTheButton_data()
    {
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("defaultButton");
        QTest::addColumn<QMessageBox::StandardButton>("expectedDefault"); // NoButton: none
        QTest::addColumn<int>("press"); // a button, or Qt::Key_Escape
        QTest::addColumn<QMessageBox::StandardButton>("expected");
        const QMessageBox::StandardButtons yesNo = QMessageBox::Yes | QMessageBox::No;
        QTest::newRow("warning, No default, Yes clicked")
            << QMessageBox::Warning << yesNo << QMessageBox::No << QMessageBox::No << int(QMessageBox::Yes)
            << QMessageBox::Yes;
        // No default is asked for and none is expected. Escape still has an answer: QMessageBox
        // lets it stand for No, the one button of the two with a rejecting role.
        QTest::newRow("critical, no default, Escape")
            << QMessageBox::Critical << yesNo << QMessageBox::NoButton << QMessageBox::NoButton << int(Qt::Key_Escape)
            << QMessageBox::No;
        // The same NoButton request as in the row above, but here a default is expected: Ok, from
        // its role, where Yes and No led to none.
        QTest::newRow("question, Ok picked as default by its role")
            << QMessageBox::Question << (QMessageBox::Ok | QMessageBox::Cancel) << QMessageBox::NoButton
            << QMessageBox::Ok << int(QMessageBox::Ok) << QMessageBox::Ok;
        // A box with one button lets Escape stand for that button, so the answer is Ok and not
        // NoButton.
        QTest::newRow("information, Ok alone, Escape")
            << QMessageBox::Information << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::NoButton
            << QMessageBox::Ok << int(Qt::Key_Escape) << QMessageBox::Ok;
        // Return presses the default button even where that button is the one that cancels.
        QTest::newRow("three buttons, Cancel default, Return")
            << QMessageBox::Warning << (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)
            << QMessageBox::Cancel << QMessageBox::Cancel << int(Qt::Key_Return) << QMessageBox::Cancel;
    }

    void messageBoxShowsTheQuestionAndReturnsTheButton()
    {
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::StandardButton, defaultButton);
        QFETCH(QMessageBox::StandardButton, expectedDefault);
        QFETCH(int, press);
        QFETCH(QMessageBox::StandardButton, expected);

        QWidget parent;
        parent.show();
        // The values are copied while the box is open and compared after message() has returned. A
        // failed QCOMPARE returns from the function it stands in, which in the handler would be
        // the lambda and not the test.
        QString title, text;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons shownButtons;
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        QWidget *shownParent = nullptr;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            shownIcon = box->icon();
            shownButtons = box->standardButtons();
            shownParent = box->parentWidget();
            // defaultButton() is null when the box has no default. shownDefault then keeps
            // NoButton, which is what the Yes and No row without a default expects.
            if (box->defaultButton())
                shownDefault = box->standardButton(box->defaultButton());
            // One int column carries both keys and buttons, and the two keys are tested first.
            // QMessageBox::Help has the same number as Qt::Key_Escape, so a row cannot ask for a
            // click on Help.
            if (press == Qt::Key_Escape || press == Qt::Key_Return)
                QTest::keyClick(box, Qt::Key(press));
            else
                box->button(QMessageBox::StandardButton(press))->click();
        });
        // Blocks until the handler above has closed the box, which is why the watcher is armed
        // first.
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            icon, &parent, QStringLiteral("Title"), QStringLiteral("Line one\nLine two"), buttons, defaultButton);

        QCOMPARE(answer, expected);
        QCOMPARE(title, QStringLiteral("Title"));
        QCOMPARE(text, QStringLiteral("Line one\nLine two"));
        QCOMPARE(shownIcon, icon);
        QCOMPARE(shownButtons, buttons);
        QCOMPARE(shownDefault, expectedDefault);
        QCOMPARE(shownParent, &parent);
    }

    // Relabelled buttons keep their roles: Return gives the default, Escape the No role; a
    // plain-text box shows markup in a name as typed.
    void relabelledPlainTextBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QMessageBox::StandardButton>("expected");
        QTest::newRow("Return: Continue") << int(Qt::Key_Return) << QMessageBox::Yes;
        QTest::newRow("Escape: Rename") << int(Qt::Key_Escape) << QMessageBox::No;
    }

    void relabelledPlainTextBox()
    {
        QFETCH(int, key);
        QFETCH(QMessageBox::StandardButton, expected);
        QString yesText, noText, label;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            yesText = box->button(QMessageBox::Yes)->text();
            noText = box->button(QMessageBox::No)->text();
            // QMessageBox gives no access to its text label, so it is looked up by the object name
            // Qt sets on it. Text and format are joined to be checked in one comparison: the
            // expected value is "<b>T</b> exists|0", Qt::PlainText being 0. If the label were not
            // found, label would stay empty and the comparison would fail.
            for (const QLabel *candidate : box->findChildren<QLabel *>()) {
                if (candidate->objectName() == QLatin1String("qt_msgbox_label"))
                    label = candidate->text() + QLatin1Char('|') + QString::number(candidate->textFormat());
            }
            QTest::keyClick(box, Qt::Key(key));
        });
        // The relabelled buttons are still named by their standard values, so the answer is Yes
        // for "Continue" and No for "Rename", and callers need not look at the labels.
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, nullptr, QStringLiteral("Name"), QStringLiteral("<b>T</b> exists"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Qt::PlainText,
            {{QMessageBox::Yes, QStringLiteral("Continue")}, {QMessageBox::No, QStringLiteral("Rename")}});
        QCOMPARE(answer, expected);
        QCOMPARE(yesText, QStringLiteral("Continue"));
        QCOMPARE(noText, QStringLiteral("Rename"));
        QCOMPARE(label, QStringLiteral("<b>T</b> exists|%1").arg(int(Qt::PlainText)));
    }

    void fileChoosersStartWhereAskedAndReturnTheChoice_data()
    {
        // The kind is stored as an int and cast back in the test, so the enum needs no metatype
        // declaration. It merely selects a chooser here: no ScriptedPrompts object is created, and
        // the real windows answer.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("accept");
        QTest::newRow("open, chosen") << int(ScriptedPrompts::Kind::OpenFile) << true;
        QTest::newRow("open, cancelled") << int(ScriptedPrompts::Kind::OpenFile) << false;
        QTest::newRow("save, chosen") << int(ScriptedPrompts::Kind::SaveFile) << true;
        QTest::newRow("save, cancelled") << int(ScriptedPrompts::Kind::SaveFile) << false;
        QTest::newRow("folder, chosen") << int(ScriptedPrompts::Kind::Folder) << true;
        QTest::newRow("folder, cancelled") << int(ScriptedPrompts::Kind::Folder) << false;
    }

    void fileChoosersStartWhereAskedAndReturnTheChoice()
    {
        QFETCH(int, kind);
        QFETCH(bool, accept);
        const auto chooser = ScriptedPrompts::Kind(kind);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("choosers"));
        // The open row picks plan.ktv and the folder row picks sub, so both are made beforehand.
        // The name for the save row, new.ktv, is left out on purpose: if it existed, the chooser
        // would ask about replacing it and the test has nothing to answer that question.
        const QString existing = touch(folder, QStringLiteral("plan.ktv"));
        QDir(folder).mkdir(QStringLiteral("sub"));
        const QString filter = QStringLiteral("Data Project (*.ktv);;All files (*.*)");
        QString wanted;
        switch (chooser) {
        case ScriptedPrompts::Kind::OpenFile:
            wanted = existing;
            break;
        case ScriptedPrompts::Kind::SaveFile:
            wanted = folder + QStringLiteral("/new.ktv");
            break;
        default:
            wanted = folder + QStringLiteral("/sub");
        }

        QString title, shownFolder;
        QStringList filters;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            shownFolder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            if (!accept) {
                dialog->reject();
                return;
            }
            // Typed into the name box, as a person would.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            // A bare name is typed, not a path, so the answer also proves where the chooser stood:
            // "new.ktv" becomes wanted only if the chooser was in folder.
            name->setText(chooser == ScriptedPrompts::Kind::Folder ? QStringLiteral("sub") : QFileInfo(wanted).fileName());
            // QFileDialog declares accept() as protected while QDialog has it public. Calling
            // through the base class is allowed and, accept() being virtual, still runs the
            // chooser's version, which turns the typed name into the selected file.
            static_cast<QDialog *>(dialog)->accept(); // the chooser's own accept
        });
        PromptService *prompts = PromptService::getInstance();
        QString answer;
        switch (chooser) {
        case ScriptedPrompts::Kind::OpenFile:
            answer = prompts->openFile(nullptr, QStringLiteral("Open project"), folder, filter);
            break;
        case ScriptedPrompts::Kind::SaveFile:
            answer = prompts->saveFile(nullptr, QStringLiteral("Open project"), folder, filter);
            break;
        default:
            answer = prompts->folder(nullptr, QStringLiteral("Open project"), folder);
        }

        QCOMPARE(title, QStringLiteral("Open project"));
        // Compared as QDir, so that two spellings of one folder, such as one with a slash at the
        // end, count as equal.
        QCOMPARE(QDir(shownFolder), QDir(folder));
        // The folder chooser is given no filter, so there is nothing to compare for it.
        if (chooser != ScriptedPrompts::Kind::Folder)
            QCOMPARE(filters, filter.split(QStringLiteral(";;")));
        // A cancelled chooser must answer with an empty string. cleanPath() leaves that empty, and
        // QString counts empty and null as equal, so the comparison with QString() holds.
        QCOMPARE(QDir::cleanPath(answer), accept ? QDir::cleanPath(wanted) : QString());
    }

    // Where a chooser starts for the path it is given. The test's home has no "Documents"
    // folder: the home folder stands in for it, and no chooser takes "Documents" for a name.
    void chooserStartsInAFolderThatExists_data()
    {
        // The first word of given and of expected is a placeholder that the test expands to a real
        // path. An existing path comes back as given. For a missing one, saving keeps the file
        // name and opening drops it, and a missing folder is replaced by one that exists.
        QTest::addColumn<QString>("given"); // "docs" the standard documents folder, "home", "dir"
        QTest::addColumn<bool>("forSaving");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing, open") << "" << false << "home";
        QTest::newRow("nothing, save") << "" << true << "home";
        QTest::newRow("missing documents folder, open") << "docs" << false << "home";
        // The missing documents folder looks just like a new file name in the home folder. It must
        // still give "home" and not "home/Documents", or the save chooser would propose the
        // folder's name as a file name.
        QTest::newRow("missing documents folder, save") << "docs" << true << "home";
        QTest::newRow("missing documents folder with a slash") << "docs/" << false << "home";
        QTest::newRow("name in the missing documents folder, save") << "docs/stream.txt" << true << "home/stream.txt";
        QTest::newRow("name in the missing documents folder, open") << "docs/fw.fw" << false << "home";
        // The missing folders between are dropped and the last part alone is kept as the name, so
        // "docs/logs/a.txt" becomes "home/a.txt".
        QTest::newRow("deeper in the missing documents folder") << "docs/logs/a.txt" << true << "home/a.txt";
        QTest::newRow("existing folder") << "dir" << false << "dir";
        QTest::newRow("existing folder with a slash") << "dir/" << true << "dir/";
        QTest::newRow("existing file, open") << "dir/plan.ktv" << false << "dir/plan.ktv";
        QTest::newRow("existing file, save") << "dir/plan.ktv" << true << "dir/plan.ktv";
        QTest::newRow("new name, save") << "dir/new.ktv" << true << "dir/new.ktv";
        // An open chooser has no use for the name of a file that is gone, so it starts in the
        // folder that held it. The row above keeps its missing name because a save chooser is
        // meant to create it.
        QTest::newRow("file gone, open") << "dir/gone.fw" << false << "dir";
        QTest::newRow("folder gone, save") << "dir/gone/report.pdf" << true << "home/report.pdf";
        // The missing folder gives way to its parent, dir, which exists. In the next row the
        // parent, dir/gone, is missing too, and the start falls back to the home folder instead of
        // climbing further.
        QTest::newRow("folder gone, open") << "dir/gone/" << false << "dir";
        QTest::newRow("folder and its parent gone, open") << "dir/gone/deeper/a.csv" << false << "home";
    }

    void chooserStartsInAFolderThatExists()
    {
        QFETCH(QString, given);
        QFETCH(bool, forSaving);
        QFETCH(QString, expected);
        const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
        QVERIFY(!documents.isEmpty());
        // The rows rely on the documents folder being absent. If it existed, the "docs" rows would
        // start there and not in the home folder, so this is checked before anything is compared.
        QVERIFY(!QFileInfo::exists(documents));
        QCOMPARE(PromptService::documentsFolder(), QDir::homePath());
        const QString dir = TestEnvironment::makeTempDir(QStringLiteral("starts"));
        touch(dir, QStringLiteral("plan.ktv"));
        // Replaces the placeholder and keeps the rest: "docs/logs/a.txt" becomes the documents
        // path followed by "/logs/a.txt". The numbers given to mid() are the lengths of the
        // placeholders. An empty path matches none of them and is passed on unchanged.
        auto expand = [&](QString path) {
            if (path.startsWith(QLatin1String("docs")))
                return documents + path.mid(4);
            if (path.startsWith(QLatin1String("home")))
                return QDir::homePath() + path.mid(4);
            if (path.startsWith(QLatin1String("dir")))
                return dir + path.mid(3);
            return path;
        };
        QCOMPARE(PromptService::chooserStart(expand(given), forSaving), expand(expected));
    }

    // Once the documents folder exists, choosers start there.
    void documentsFolderWhenItExists()
    {
        const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
        QVERIFY(QDir().mkpath(documents));
        // The three results are collected while the folder exists and compared after it has been
        // removed. A failed QCOMPARE leaves the function at once, and a folder left behind would
        // upset the tests that need it to be missing.
        const QString started = PromptService::chooserStart(QString(), false);
        const QString proposed = PromptService::chooserStart(documents + QStringLiteral("/stream.txt"), true);
        const QString folder = PromptService::documentsFolder();
        QVERIFY(QDir(documents).removeRecursively());
        QCOMPARE(folder, documents);
        QCOMPARE(started, documents);
        QCOMPARE(proposed, documents + QStringLiteral("/stream.txt"));
    }

    // What a person sees of it: the chooser shows the home folder, and the name box holds
    // the name proposed, or nothing; never "Documents".
    void chooserWithoutADocumentsFolder_data()
    {
        QTest::addColumn<bool>("forSaving");
        QTest::addColumn<QString>("given"); // in the documents folder
        QTest::addColumn<QString>("name");
        // given is appended straight to the documents path, so the empty string means the missing
        // folder itself and a name has to bring its own slash.
        QTest::newRow("open") << false << "" << "";
        QTest::newRow("save, no name") << true << "" << "";
        QTest::newRow("save, a name") << true << "/stream.txt" << "stream.txt";
    }

    void chooserWithoutADocumentsFolder()
    {
        QFETCH(bool, forSaving);
        QFETCH(QString, given);
        QFETCH(QString, name);
        const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
        QString shownFolder;
        // Starts with a text that no row expects. Two rows expect an empty name box, and an empty
        // start value would let them pass even if the handler had never run.
        QString shownName = QStringLiteral("(not shown)");
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            shownFolder = dialog->directory().absolutePath();
            shownName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            // What the chooser shows is the point here, so it is cancelled and the answer is not
            // used.
            dialog->reject();
        });
        PromptService *prompts = PromptService::getInstance();
        if (forSaving)
            prompts->saveFile(nullptr, QStringLiteral("Save stream"), documents + given, QStringLiteral("Text (*.txt)"));
        else
            prompts->openFile(nullptr, QStringLiteral("Import CSV"), documents + given, QStringLiteral("CSV (*.csv)"));
        QCOMPARE(QDir(shownFolder), QDir::home());
        QCOMPARE(shownName, name);
    }

    // The save chooser asks before replacing a file, and asks nothing when the caller adds
    // to the file.
    void saveChooserAsksBeforeReplacingOnly_data()
    {
        // append selects the save mode. The file capture.txt exists in each row, so the mode alone
        // decides whether a question is due.
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("typed");
        QTest::newRow("replace") << false << "capture.txt";
        QTest::newRow("append") << true << "capture.txt";
        // The suffix is added inside the chooser: it asks about the file the name stands for.
        QTest::newRow("replace, a bare name") << false << "capture";
        QTest::newRow("append, a bare name") << true << "capture";
    }

    void saveChooserAsksBeforeReplacingOnly()
    {
        QFETCH(bool, append);
        QFETCH(QString, typed);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("replace"));
        const QString existing = touch(folder, QStringLiteral("capture.txt"));
        QStringList questions;
        // Unlike whenShown, this timer keeps running after its first match, so a second question
        // would be counted as well, and it can also show that no question came. It is a local
        // object, so it ends with the test and leaves nothing polling.
        QTimer questionWatch;
        questionWatch.setInterval(10);
        connect(&questionWatch, &QTimer::timeout, this, [&questions] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The text is read before the click, because the click closes the box.
            questions << box->text();
            box->button(QMessageBox::Yes)->click();
        });
        questionWatch.start();
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog *>(dialog)->accept();
        });
        const QString answer = PromptService::getInstance()->saveFile(
            nullptr, QStringLiteral("Save a log into the file"), folder, QStringLiteral("Text files (*.txt)"),
            append ? PromptService::SaveMode::Append : PromptService::SaveMode::Replace);
        // The bare name "capture" must give the same path as "capture.txt": the answer carries the
        // suffix that was added inside the chooser.
        QCOMPARE(QDir::cleanPath(answer), existing);
        QCOMPARE(questions.size(), append ? 0 : 1);
        if (!append)
            QVERIFY2(questions.first().contains(QStringLiteral("already exists")), qPrintable(questions.first()));
    }

    // A save chooser whose filter names one kind of file gives a bare name that kind's suffix,
    // whoever answers it: the person at the chooser, or a test's scripted answer.
    void bareNameGetsTheFiltersSuffix_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("selected"); // the kind selected in the chooser; none: its first
        QTest::addColumn<QString>("expected");
        const QString csv = QStringLiteral("CSV (*.csv);;All files (*.*)");
        QTest::newRow("report export") << "/d/report1" << csv << QString() << "/d/report1.csv";
        QTest::newRow("nodes export") << "/d/nodes1" << csv << QString() << "/d/nodes1.csv";
        QTest::newRow("stream") << "/d/stream1" << "Text files (*.txt);;All files (*.*)" << QString() << "/d/stream1.txt";
        QTest::newRow("project") << "/d/Quay" << "Data Model (*.ktv);;All files (*.*)" << QString() << "/d/Quay.ktv";
        // The separator at the end leaves an empty entry after the PNG one; the suffix still comes
        // from the first kind.
        QTest::newRow("plan picture") << "/d/plan" << "PNG (*.png);;" << QString() << "/d/plan.png";
        // Both kinds name the same suffix in different case, and the name gets it in the spelling
        // of the first.
        QTest::newRow("the kind named twice") << "/d/a" << "CSV (*.csv);;CSV (*.CSV)" << QString() << "/d/a.csv";
        QTest::newRow("a dot in the folder only") << "/d/v1.2/report" << csv << QString() << "/d/v1.2/report.csv";
        // The name says the kind of file written: another kind's suffix or a dot is no suffix of this one.
        QTest::newRow("another kind's suffix") << "/d/report1.txt" << csv << QString() << "/d/report1.txt.csv";
        QTest::newRow("a dot in the name") << "/d/Report v1.2" << csv << QString() << "/d/Report v1.2.csv";
        QTest::newRow("the kind's suffix") << "/d/report1.csv" << csv << QString() << "/d/report1.csv";
        // The suffix is matched without regard to case, and the name keeps the case that was
        // typed.
        QTest::newRow("the kind's suffix, other case") << "/d/report1.CSV" << csv << QString() << "/d/report1.CSV";
        // With several patterns in one kind, a bare name takes the first, here .png. The next row
        // shows that a name ending in any other pattern of that kind, here .jpg, is left alone.
        QTest::newRow("two kinds, bare") << "/d/plan" << "Images (*.png *.jpg)" << QString() << "/d/plan.png";
        QTest::newRow("two kinds, the second's") << "/d/plan.jpg" << "Images (*.png *.jpg)" << QString()
                                                 << "/d/plan.jpg";
        // The pattern * carries no suffix, so there is nothing to add.
        QTest::newRow("every file") << "/d/plan" << "All files (*)" << QString() << "/d/plan";
        QTest::newRow("no filter") << "/d/plan" << "" << QString() << "/d/plan";
        // A cancelled chooser gives an empty name, which must stay empty. With a suffix added it
        // would look like a chosen file.
        QTest::newRow("cancelled") << "" << csv << QString() << "";
        const QString report = QStringLiteral("PDF (*.pdf);;HTML (*.html)");
        QTest::newRow("report, first kind") << "/d/Report" << report << QString() << "/d/Report.pdf";
        QTest::newRow("report, PDF selected") << "/d/verif1" << report << "PDF (*.pdf)" << "/d/verif1.pdf";
        QTest::newRow("report, HTML selected") << "/d/verif1" << report << "HTML (*.html)" << "/d/verif1.html";
        QTest::newRow("report, PDF's suffix, HTML selected") << "/d/v.pdf" << report << "HTML (*.html)"
                                                             << "/d/v.pdf.html";
        QTest::newRow("report, a dot, PDF selected") << "/d/Report v1.2" << report << "PDF (*.pdf)"
                                                     << "/d/Report v1.2.pdf";
        QTest::newRow("report, a dot, HTML selected") << "/d/Report v1.2" << report << "HTML (*.html)"
                                                      << "/d/Report v1.2.html";
        // "All files" has no suffix of its own, so a bare name takes that of the first kind in the
        // filter, .csv. In the next row the dot in "Report v1.2" counts as an ending the person
        // chose, and the name stays as it is.
        QTest::newRow("every file selected") << "/d/report1" << csv << "All files (*.*)" << "/d/report1.csv";
        QTest::newRow("every file selected, a dot") << "/d/Report v1.2" << csv << "All files (*.*)"
                                                    << "/d/Report v1.2";
        // A dot typed at the end asks for the suffix, not for a second dot before it.
        QTest::newRow("a dot at the end") << "/d/report." << csv << QString() << "/d/report.csv";
        QTest::newRow("dots at the end") << "/d/report.." << csv << QString() << "/d/report.csv";
        // The dot at the end is removed first and the suffix is checked after that. "report.csv."
        // becomes "report.csv", which already ends in .csv, so nothing more is added.
        QTest::newRow("the kind's suffix and a dot") << "/d/report.csv." << csv << QString() << "/d/report.csv";
        QTest::newRow("project, a dot at the end") << "/d/Quay." << "Data Model (*.ktv);;All files (*.*)" << QString()
                                                   << "/d/Quay.ktv";
        QTest::newRow("report, a dot at the end, PDF") << "/d/r." << report << "PDF (*.pdf)" << "/d/r.pdf";
        QTest::newRow("report, a dot at the end, HTML") << "/d/r." << report << "HTML (*.html)" << "/d/r.html";
        QTest::newRow("every file selected, a dot at the end") << "/d/report." << csv << "All files (*.*)"
                                                               << "/d/report.csv";
        // Removing the last dot leaves "Report v1.2", which still has a dot within, so under "All
        // files" no suffix follows. Compare "report." in the row above, which becomes a bare name
        // and gets .csv.
        QTest::newRow("every file selected, a dot within and at the end")
            << "/d/Report v1.2." << csv << "All files (*.*)" << "/d/Report v1.2";
        // Stripping the dots here would leave no name at all, so the path comes back untouched.
        QTest::newRow("only dots") << "/d/.." << csv << QString() << "/d/..";
    }

    // A file of one format is written under a name that says so: the name chosen under "All
    // files" gets the format's suffix unless it ends in it.
    void writtenNameSaysTheFormat_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // Stricter than the save chooser under "All files", which leaves a name with a dot alone:
        // here any ending other than the format's own gets the suffix after it.
        QTest::newRow("another kind's suffixes") << "/d/a.pdf.html" << "/d/a.pdf.html.ktv";
        QTest::newRow("the format's suffix") << "/d/a.ktv" << "/d/a.ktv";
        QTest::newRow("the format's suffix in capitals") << "/d/a.KTV" << "/d/a.KTV";
        QTest::newRow("a bare name") << "/d/a" << "/d/a.ktv";
        QTest::newRow("a dot in the folder only") << "/d/v1.2/a" << "/d/v1.2/a.ktv";
        QTest::newRow("cancelled") << "" << "";
    }

    void writtenNameSaysTheFormat()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // The suffix is passed without its dot, and the function puts the dot in: "/d/a" with
        // "ktv" gives "/d/a.ktv".
        QCOMPARE(PromptService::withWrittenSuffix(chosen, QStringLiteral("ktv")), written);
    }

    void bareNameGetsTheFiltersSuffix()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        // From here to the end of the test getInstance() returns this object, so no window opens.
        // The answer has to be queued before saveFile() is called.
        ScriptedPrompts prompts;
        prompts.answerSaveFile(chosen, selected);
        QString kind;
        QCOMPARE(PromptService::getInstance()->saveFile(nullptr, QStringLiteral("Export"), QString(), filter,
                                                        PromptService::SaveMode::Replace, &kind),
                 expected);
        // The caller learns the kind selected, to write that format.
        const QString shown = selected.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : selected;
        // With no kind scripted, the first entry of the filter counts as selected: for the CSV
        // filter that is "CSV (*.csv)", the text before the first ";;". A cancelled chooser
        // reports no kind, even though the filter has one.
        QCOMPARE(kind, chosen.isEmpty() ? QString() : shown);
    }

    // In the chooser itself a name gets the suffix of the kind of file the person selects,
    // unless it ends in it already; the question before replacing a file is about the file
    // that the suffixed name stands for.
    void chooserAddsTheSelectedKindsSuffix_data()
    {
        // The list holds PDF first and HTML second, so 0 leaves PDF selected and 1 moves to HTML.
        QTest::addColumn<int>("downs"); // presses of Down in the kind-of-file list
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing"); // a file already in the folder
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedKind");
        const QString pdf = QStringLiteral("PDF (*.pdf)");
        const QString html = QStringLiteral("HTML (*.html)");
        QTest::newRow("bare, first kind") << 0 << "verif1" << QString() << "verif1.pdf" << pdf;
        QTest::newRow("bare, second kind") << 1 << "verif1" << QString() << "verif1.html" << html;
        QTest::newRow("a dot, first kind") << 0 << "Report v1.2" << QString() << "Report v1.2.pdf" << pdf;
        QTest::newRow("a dot, second kind") << 1 << "Report v1.2" << QString() << "Report v1.2.html" << html;
        QTest::newRow("the kind's suffix") << 1 << "r.html" << QString() << "r.html" << html;
        QTest::newRow("another kind's suffix") << 1 << "r.pdf" << QString() << "r.pdf.html" << html;
        QTest::newRow("a dot, over the suffixed file") << 0 << "Report v1.2" << "Report v1.2.pdf" << "Report v1.2.pdf"
                                                       << pdf;
        // A file with the typed name exists, but the file to be written is "Report v1.2.pdf",
        // which does not. No question may appear, whereas the row above has the suffixed file in
        // place and must ask.
        QTest::newRow("a dot, the name as typed exists") << 0 << "Report v1.2" << "Report v1.2" << "Report v1.2.pdf"
                                                         << pdf;
    }

    void chooserAddsTheSelectedKindsSuffix()
    {
        QFETCH(int, downs);
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QString, expected);
        QFETCH(QString, expectedKind);
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("kinds"));
        if (!existing.isEmpty())
            touch(folder, existing);
        QStringList questions;
        QTimer questionWatch;
        questionWatch.setInterval(10);
        connect(&questionWatch, &QTimer::timeout, this, [&questions] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            questions << box->text();
            box->button(QMessageBox::Yes)->click();
        });
        questionWatch.start();
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            auto *kinds = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(kinds);
            // Key presses make the combo box emit activated(), as a person's choice does, while
            // setCurrentIndex() does not emit it. The kind is chosen before the name is typed, so
            // a change of kind cannot alter the typed text.
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(kinds, Qt::Key_Down);
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog *>(dialog)->accept();
        });
        QString kind;
        const QString answer = PromptService::getInstance()->saveFile(nullptr, QStringLiteral("Save report"), folder,
                                                                      QStringLiteral("PDF (*.pdf);;HTML (*.html)"),
                                                                      PromptService::SaveMode::Replace, &kind);
        QCOMPARE(QFileInfo(answer).fileName(), expected);
        QCOMPARE(kind, expectedKind);
        // True just for the row in which the suffixed file is already there. Rows without a file
        // have an empty existing, and expected is not empty in any row.
        if (existing == expected) {
            QCOMPARE(questions.size(), 1);
            // The question has to name the file with its suffix, not the name as it was typed.
            QVERIFY2(questions.first().contains(expected + QStringLiteral(" already exists")),
                     qPrintable(questions.first()));
        } else {
            QCOMPARE(questions, QStringList());
        }
    }

    // Answered No, the question about replacing a file gives the chooser back, on that name.
    void chooserAskedNotToReplaceOpensAgain()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("again"));
        touch(folder, QStringLiteral("Report v1.2.pdf"));
        // A plain counter is enough here: one question is due for "Report v1.2.pdf", which exists,
        // and none for "Report v1.3.pdf", which does not.
        int questions = 0;
        QTimer questionWatch;
        questionWatch.setInterval(10);
        connect(&questionWatch, &QTimer::timeout, this, [&questions] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            ++questions;
            box->button(QMessageBox::No)->click();
        });
        questionWatch.start();
        QStringList offered;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // Entry 0 is what the chooser offers at first, and entry 1 what it offers after the
            // No. Entry 1 is the one compared at the end.
            offered << name->text();
            name->setText(QStringLiteral("Report v1.2"));
            static_cast<QDialog *>(dialog)->accept();
            // The first watcher has removed itself after one window, so the chooser that comes
            // back needs a new one. It waits for a QFileDialog and so leaves the question box to
            // questionWatch. offered belongs to the test, which is still blocked in saveFile(), so
            // the reference stays valid.
            whenShown<QFileDialog>([&](QFileDialog *again) {
                auto *name = again->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                offered << name->text();
                name->setText(QStringLiteral("Report v1.3"));
                static_cast<QDialog *>(again)->accept();
            });
        });
        const QString answer = PromptService::getInstance()->saveFile(nullptr, QStringLiteral("Save report"), folder,
                                                                      QStringLiteral("PDF (*.pdf);;HTML (*.html)"));
        QCOMPARE(QFileInfo(answer).fileName(), QStringLiteral("Report v1.3.pdf"));
        QCOMPARE(questions, 1);
        // The name comes back with its suffix, although "Report v1.2" was typed. value() gives an
        // empty string if the chooser did not open a second time, so the test then fails on the
        // comparison instead of reading past the end of the list.
        QCOMPARE(offered.value(1), QStringLiteral("Report v1.2.pdf"));
    }

    void colourChooserReturnsTheChoiceOrInvalid_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("accept");
        QTest::newRow("opaque, chosen") << false << true;
        QTest::newRow("alpha, chosen") << true << true;
        QTest::newRow("cancelled") << false << false;
    }

    void colourChooserReturnsTheChoiceOrInvalid()
    {
        QFETCH(bool, alpha);
        QFETCH(bool, accept);
        QString title;
        QColor shownInitial;
        // Starts as the opposite of the expected value, so the comparison fails if the handler
        // never ran.
        bool shownAlpha = !alpha;
        // An alpha of 40 is used just where the chooser allows alpha. Otherwise the colour is
        // fully opaque, 255, so that the answer can equal it exactly.
        const QColor chosen(10, 20, 30, alpha ? 40 : 255);
        whenShown<QColorDialog>([&](QColorDialog *dialog) {
            title = dialog->windowTitle();
            shownInitial = dialog->currentColor();
            shownAlpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->setCurrentColor(chosen);
            dialog->accept();
        });
        const QColor answer =
            PromptService::getInstance()->colour(nullptr, QStringLiteral("Zone colour"), QColor(200, 0, 0), alpha);

        QCOMPARE(title, QStringLiteral("Zone colour"));
        QCOMPARE(shownInitial, QColor(200, 0, 0));
        QCOMPARE(shownAlpha, alpha);
        // An invalid QColor stands for a cancelled chooser, so callers must test isValid() before
        // they use the answer.
        QCOMPARE(answer.isValid(), accept);
        if (accept)
            QCOMPARE(answer, chosen);
    }

    void scriptedAnswersInOrderAndRecordsEachCall()
    {
        QWidget parent;
        ScriptedPrompts prompts;
        // Constructing the object is all it takes to put it in use.
        QCOMPARE(PromptService::getInstance(), &prompts);
        bool openAtAnswer = false;
        // The function given with the answer runs while the message is being answered. It finds
        // the call already recorded, so a test can look at the state of the program at the moment
        // the question is open.
        prompts.answerMessage(QMessageBox::Yes, [&](const ScriptedPrompts::Call &call) {
            openAtAnswer = prompts.calls().size() == 1 && call.title == QLatin1String("Deleting...");
        });
        prompts.answerOpenFile(QStringLiteral("/tmp/a.ktv"));
        // An empty path plays a cancelled chooser, as the invalid colour below does for the colour
        // chooser. The answers are queued in the order in which the calls come.
        prompts.answerSaveFile(QString());
        prompts.answerFolder(QStringLiteral("/tmp"));
        prompts.answerColour(QColor());
        prompts.answerColour(Qt::red);

        PromptService *service = PromptService::getInstance();
        QCOMPARE(service->message(QMessageBox::Warning, &parent, QStringLiteral("Deleting..."), QStringLiteral("Sure?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
                 QMessageBox::Yes);
        QVERIFY(openAtAnswer);
        QCOMPARE(service->openFile(&parent, QStringLiteral("Open"), QStringLiteral("/home"), QStringLiteral("K (*.ktv)")),
                 QStringLiteral("/tmp/a.ktv"));
        QCOMPARE(service->saveFile(nullptr, QStringLiteral("Save"), QStringLiteral("/home/x.ktv")), QString());
        QCOMPARE(service->folder(nullptr, QStringLiteral("Folder"), QString()), QStringLiteral("/tmp"));
        QVERIFY(!service->colour(nullptr, QStringLiteral("Colour"), Qt::blue, true).isValid());
        QCOMPARE(service->colour(nullptr, QStringLiteral("Colour"), Qt::blue), QColor(Qt::red));
        // An answer left over would mean that one of the calls did not take the one meant for it.
        QCOMPARE(prompts.pendingAnswers(), 0);

        const QList<ScriptedPrompts::Call> &calls = prompts.calls();
        QCOMPARE(calls.size(), 6);
        QCOMPARE(calls[0].kind, ScriptedPrompts::Kind::Message);
        QCOMPARE(calls[0].icon, QMessageBox::Warning);
        QCOMPARE(calls[0].parent, &parent);
        QCOMPARE(calls[0].text, QStringLiteral("Sure?"));
        QCOMPARE(calls[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(calls[0].defaultButton, QMessageBox::No);
        QCOMPARE(calls[1].kind, ScriptedPrompts::Kind::OpenFile);
        QCOMPARE(calls[1].path, QStringLiteral("/home"));
        QCOMPARE(calls[1].filter, QStringLiteral("K (*.ktv)"));
        QCOMPARE(calls[2].kind, ScriptedPrompts::Kind::SaveFile);
        QCOMPARE(calls[3].kind, ScriptedPrompts::Kind::Folder);
        QCOMPARE(calls[4].kind, ScriptedPrompts::Kind::Colour);
        QCOMPARE(calls[4].initialColour, QColor(Qt::blue));
        QVERIFY(calls[4].alphaAllowed);
        // The last call passed no alpha argument, so this pins the default: alpha is not allowed
        // unless the caller asks for it.
        QVERIFY(!calls[5].alphaAllowed);
    }

    void scriptedServiceIsInUseOnlyWhileItLives()
    {
        // Taken while no scripted service exists, so that the end of the test can show that this
        // very instance is back in use.
        PromptService *interactive = PromptService::getInstance();
        {
            ScriptedPrompts outer;
            {
                // Scripted services nest: the newest is in use, and its end brings back the one
                // before it. The scopes destroy them in reverse order of creation, which this
                // handing back goes by.
                ScriptedPrompts inner;
                QCOMPARE(PromptService::getInstance(), &inner);
            }
            QCOMPARE(PromptService::getInstance(), &outer);
        }
        QCOMPARE(PromptService::getInstance(), interactive);
    }

    // The scripted service must fail the test on a question nobody expected, and the code
    // under test must see that question as cancelled.
    void unexpectedCallFailsTheTestAndCancels_data()
    {
        QTest::addColumn<bool>("queueOther");
        QTest::newRow("nothing queued") << false;
        QTest::newRow("a chooser queued") << true;
    }

    void unexpectedCallFailsTheTestAndCancels()
    {
        QFETCH(bool, queueOther);
        ScriptedPrompts prompts;
        if (queueOther)
            prompts.answerOpenFile(QStringLiteral("/tmp/a.ktv"));
        // Applies to the next check that is made, and that check is the failing one inside
        // message(), so nothing may be verified in between. If message() did not fail, the
        // expectation would fall on the comparison of answer below, which would then count as an
        // unexpected pass. Continue lets the remaining checks run.
        QEXPECT_FAIL("", "the scripted service fails the test on this call", Continue);
        const QMessageBox::StandardButton answer = prompts.message(
            QMessageBox::Warning, nullptr, QStringLiteral("T"), QStringLiteral("Q"), QMessageBox::Yes | QMessageBox::No,
            QMessageBox::No);
        QCOMPARE(answer, QMessageBox::NoButton);
        QCOMPARE(prompts.calls().size(), 1);
        // A queued answer of another kind is not used up by the message: the file chooser's answer
        // is still waiting.
        QCOMPARE(prompts.pendingAnswers(), queueOther ? 1 : 0);
        // Uses up the remaining answer, because a scripted service that is destroyed with unused
        // answers fails the test, as the next test shows.
        while (prompts.pendingAnswers())
            prompts.openFile(nullptr, QString(), QString(), QString());
    }

    void answerNeverAskedForFailsTheTest()
    {
        // Created with new so that the destructor, which makes the failing check, runs at a chosen
        // point, right after the failure has been announced.
        auto *prompts = new ScriptedPrompts;
        prompts->answerMessage(QMessageBox::Yes);
        QEXPECT_FAIL("", "the scripted service fails the test on an unused answer", Continue);
        delete prompts;
    }
};

// The class uses Q_OBJECT and is defined in a source file, so the code moc generates for it is
// included below, after the definition it depends on.
MORVANDE_TEST_MAIN(TestPromptService)
#include "tst_promptservice.moc"
