/*
 * Tests the steps the program takes as it starts: its identity, registered types, language
 * setting, translators, selection colours, guarded calls and command line, each reached through
 * StartUp. Qt Test runs the private slots; a slot ending in _data fills a table, and the slot of
 * the same name without that ending runs once per row, fetching the columns by name. One captured
 * log serves the whole run and is emptied before each row, so a test can compare the logged errors
 * exactly. Translators live as locals of the test that installs them, because a QTranslator takes
 * itself out of the application when it is destroyed. Tests that depend on the working folder or
 * the default locale put the old one back before the next test.
 */
#include "app/mainwindow.h"
#include "app/startup.h"
#include "common/log.h"
#include "support/capturedlog.h"
#include "support/testenvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMetaType>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
// Runs in the working folder given, going back when it ends.
class WorkingFolder
{
public:
    // The old folder is read in the initialiser, before the body changes it; read afterwards, it
    // would already be the new one.
    explicit WorkingFolder(const QString &path) : m_previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    // An absolute path, so the way back does not depend on where the process stands when the
    // destructor runs.
    QString m_previous;
};

// The English catalogue built into the program, written out as a file.
void copyBuiltInCatalogue(const QString &folder, const QString &name)
{
    // mkpath also succeeds when the folder is already there, so callers may pass an existing one.
    QDir().mkpath(folder);
    // QFile::copy refuses to overwrite, so a file left under this name would make the next line
    // fail.
    QFile::remove(folder + QLatin1Char('/') + name);
    QVERIFY(QFile::copy(QStringLiteral(":/translations/Morvande_en.qm"), folder + QLatin1Char('/') + name));
}

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(const QColor &color)
{
    // Undoes the sRGB curve for one channel in the range 0 to 1: a straight line near black, a
    // power curve above it. 0 stays 0, and 1 gives (1.055 / 1.055)^2.4 = 1.
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1; green counts most.
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// Sorts the two colours by luminance first, so the order of the arguments does not matter and the
// result is at least 1. Black and white give 1.05 / 0.05 = 21; two equal colours give 1.
double contrastRatio(const QColor &a, const QColor &b)
{
    const double lighter = qMax(luminance(a), luminance(b));
    const double darker = qMin(luminance(a), luminance(b));
    // The added 0.05 also keeps the divisor above zero when the darker colour is black.
    return (lighter + 0.05) / (darker + 0.05);
}

// What most styles give: white text on the selection in every colour group.
QPalette whiteSelectedText()
{
    // Without a colour group, setColor changes the active, inactive and disabled groups alike, so
    // the inactive one starts out white too.
    QPalette palette;
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}
}

// Holds one pair of slots, or a single slot, for each start-up step. Only m_log outlives a test;
// what else a test needs it builds itself.
class TestStartUp : public QObject
{
    Q_OBJECT
private:
    // Made in initTestCase and deleted in cleanupTestCase. It starts as null so that the delete is
    // harmless even if the first was never reached.
    CapturedLog *m_log = nullptr;

    // Answers the next modal message box and records what it showed.
    static void answerNextMessageBox(QString *title, QString *text)
    {
        // Must be called before the code that opens the box, since a modal box blocks its caller.
        // The zero timer waits for the next turn of an event loop, which is the one the box itself
        // runs. Both strings must still exist when it fires.
        QTimer::singleShot(0, [title, text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // With no box open the strings stay as they were, so a test can tell from empty
            // strings that nothing was shown.
            if (!box)
                return;
            *title = box->windowTitle();
            *text = box->text();
            // Closes the box and so lets the blocked caller go on; without it the test would hang.
            // The texts are read before this, while the box is sure to exist.
            box->accept();
        });
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole run: identityLocatesTheSettings checks what this call left
        // behind and does not make it again.
        StartUp::setIdentity();
        m_log = new CapturedLog;
    }

    void cleanupTestCase() { delete m_log; }

    // Qt Test calls this before every row of a table, not just before each test, so errors logged
    // by one row cannot reach the next.
    void init()
    {
        m_log->errors.clear();
        m_log->warnings.clear();
    }

    // QSettings builds the place it stores to from the organisation and application names. If one
    // of them changed, a user's stored settings would no longer be found, so the texts are pinned
    // here letter for letter.
    void identityLocatesTheSettings()
    {
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kelstane Positioning"));
        QCOMPARE(QCoreApplication::organizationDomain(), QStringLiteral("kelstane.example"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Morvande"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.8.6"));
        QVERIFY(!QApplication::windowIcon().isNull());
        // The ":/" path lies in the resources compiled into the program, so this fails when they
        // are not linked in, whatever files are on the disk.
        QVERIFY(QFile::exists(QStringLiteral(":/eula/eula")));
    }

    void valueTypesAreRegisteredUnderTheirNames_data()
    {
        // A queued signal finds its argument types by the names written in its signature,
        // so each name must resolve; a name given to a type Qt already knows under another
        // name resolves to that type.
        QTest::addColumn<QString>("name");
        // The name the id leads back to. It differs from the first column only where the name is
        // an alias, as in the last row.
        QTest::addColumn<QString>("typeName");
        QTest::newRow("eNotify") << QStringLiteral("eNotify") << QStringLiteral("eNotify");
        QTest::newRow("ApiError") << QStringLiteral("ApiError") << QStringLiteral("ApiError");
        QTest::newRow("DataNode") << QStringLiteral("DataNode") << QStringLiteral("DataNode");
        QTest::newRow("IProperties") << QStringLiteral("IProperties") << QStringLiteral("IProperties");
        QTest::newRow("GroupList") << QStringLiteral("GroupList") << QStringLiteral("GroupList");
        // The lookup goes by the text of the name, so the spelling must be the registered one,
        // letter for letter. The alias leads to the id of the list type, whose own name comes
        // back.
        QTest::newRow("WebSocketData::PropetiesList") << QStringLiteral("WebSocketData::PropetiesList")
                                                      << QStringLiteral("QList<IProperties>");
    }

    void valueTypesAreRegisteredUnderTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, typeName);
        // Runs again for each row in the same process, so repeated registration must leave the
        // names resolving as before.
        StartUp::registerMetaTypes();
        const int id = QMetaType::type(name.toLatin1().constData());
        // Checked before the name is read back, because an unknown id has no name to compare; the
        // message says which name failed.
        QVERIFY2(id != QMetaType::UnknownType, qPrintable(name));
        QCOMPARE(QString::fromLatin1(QMetaType::typeName(id)), typeName);
    }

    void languageIsWrittenOnFirstStart_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        // An invalid QVariant stands for a key that is not in the file at all; the test then skips
        // writing it.
        QTest::newRow("absent") << QVariant() << QStringLiteral("en_US");
        // A QVariant holding an empty string is still valid, so the key does get written, with no
        // text. Such a value must count as no choice.
        QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("en_US");
        QTest::newRow("chosen earlier") << QVariant(QStringLiteral("de_DE")) << QStringLiteral("de_DE");
    }

    void languageIsWrittenOnFirstStart()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        const QString path = TestEnvironment::makeTempDir(QStringLiteral("language")) + QStringLiteral("/s.conf");
        // A file of its own in a temporary folder keeps the test off the settings that belong to
        // the identity set in initTestCase.
        QSettings settings(path, QSettings::IniFormat);
        if (stored.isValid())
            settings.setValue(QStringLiteral("language"), stored);

        QCOMPARE(StartUp::initLanguage(settings), expected);
        // The return value alone would not show that the choice was stored, so the key is read
        // back as well. For "de_DE" this also shows that an earlier choice is not overwritten.
        QCOMPARE(settings.value(QStringLiteral("language")).toString(), expected);
    }

    void translationFolderInTheWorkingFolderWins()
    {
        const QString folder = TestEnvironment::makeTempDir(QStringLiteral("work"));
        {
            // The folder has no "translations" in it yet, so the answer must be Qt's own folder.
            // The block ends this stay before the subfolder is made.
            WorkingFolder work(folder);
            QCOMPARE(StartUp::translationFolder(), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
        }
        // Made between the two calls, so this subfolder is the one thing that differs between the
        // two answers.
        QDir(folder).mkdir(QStringLiteral("translations"));
        WorkingFolder work(folder);
        QCOMPARE(StartUp::translationFolder(), folder + QStringLiteral("/translations"));
    }

    // The English catalogue mends source texts that read wrong; the sources stay.
    void englishCatalogueReadsRight_data()
    {
        QTest::addColumn<QByteArray>("objectName");
        QTest::addColumn<QString>("shown");
        // The "&" marks the letter after it as the menu's shortcut key. It is part of the title
        // and so part of what is compared.
        QTest::newRow("IT diagram menu") << QByteArray("menuIT_ifrastructure") << "I&T Infrastructure";
        QTest::newRow("commit command") << QByteArray("action_server_commit") << "Save to server";
        QTest::newRow("flip command") << QByteArray("action_winloc_vflip") << "Flip cluster";
    }

    void englishCatalogueReadsRight()
    {
        QFETCH(QByteArray, objectName);
        QFETCH(QString, shown);
        QTranslator qt, qtBase, application;
        // Installed before the window is built, so that the window finds the catalogue when it
        // looks up its texts. The translators are also declared before the window, so they outlive
        // it.
        QVERIFY(StartUp::installTranslators(qt, qtBase, application, QStringLiteral("en_US")));
        MainWindow window;
        QObject *object = window.findChild<QObject *>(QString::fromLatin1(objectName));
        QVERIFY(object);
        // The rows name menus and actions alike, and each keeps its text under a different
        // property: a menu has a title, an action a text. A new row must name one of these two
        // kinds.
        if (auto *menu = qobject_cast<QMenu *>(object))
            QCOMPARE(menu->title(), shown);
        else
            QCOMPARE(qobject_cast<QAction *>(object)->text(), shown);
    }

    // Texts of windows other than the main one that the English catalogue mends.
    void englishCatalogueMendsWindowTexts_data()
    {
        // Context and source together are the key into the catalogue and must match the program's
        // text exactly, misspellings included. With no match, translate returns the source itself,
        // so correcting a source text without its catalogue entry and its row here makes the row
        // fail.
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("shown");
        QTest::newRow("save schedule question") << QByteArray("SaveScheduleDialog")
                                                << QByteArray("The copy of current schdule will be saved as:")
                                                << "The copy of the current schedule will be saved as:";
        QTest::newRow("test harness label") << QByteArray("TestDialog") << QByteArray("Update florplan")
                                            << "Update floorplan";
        QTest::newRow("import log association")
                << QByteArray("ObjectImport") << QByteArray("[association opened] (item had no assaciation)")
                << "[association opened] (item had no association)";
        QTest::newRow("upload log step") << QByteArray("AutoUploadTransfer") << QByteArray("complited") << "completed";
        QTest::newRow("upload log end") << QByteArray("UploadTransfer") << QByteArray("Upload sites comlete...")
                                        << "Upload sites complete...";
        // The doubled blanks belong to the key; closing them up in the source column would miss
        // the entry.
        QTest::newRow("test harness label, two runs of blanks")
                << QByteArray("TestDialog") << QByteArray("Read  TO  associations") << "Read TO associations";
        QTest::newRow("test harness label, one run of blanks")
                << QByteArray("TestDialog") << QByteArray("Close TO  association") << "Close TO association";
        QTest::newRow("no area") << QByteArray("AnchorsViewWidget") << QByteArray("Currnet area is not selected.")
                                 << "Current area is not selected.";
        QTest::newRow("trackables' hardware tip")
                << QByteArray("TracksViewModel") << QByteArray("Harware version") << "Hardware version";
        QTest::newRow("trackables' software tip")
                << QByteArray("TracksViewModel") << QByteArray("Sofware version") << "Software version";
        QTest::newRow("trackables' node tip")
                << QByteArray("TracksViewModel") << QByteArray("MAC of associeted node") << "MAC of associated node";
        QTest::newRow("project token") << QByteArray("ProjectTokenWizard") << QByteArray("Uknown project token...")
                                       << "Unknown project token...";
        QTest::newRow("sync slots choice")
                << QByteArray("SyncSlotsDialogClass") << QByteArray("Neighbor list + Distance (Recomended)")
                << "Neighbor list + Distance (Recommended)";
        QTest::newRow("API catalogue") << QByteArray("QObject") << QByteArray("Get IT diargam of current project")
                                       << "Get IT diagram of current project";
        QTest::newRow("diagram item tip") << QByteArray("MainWindow") << QByteArray("Add new item of IT ifrastructure")
                                          << "Add new item of IT infrastructure";
        QTest::newRow("flow control") << QByteArray("SerialPortDialog") << QByteArray("No Flow  Control")
                                      << "No flow control";
        QTest::newRow("baud rate") << QByteArray("SerialPortDialog") << QByteArray("Bit per second:")
                                   << "Bits per second:";
        QTest::newRow("report title") << QByteArray("AutoScheduleReportClass")
                                      << QByteArray("AutoSchedule: Verification Report")
                                      << "Auto-schedule: verification report";
        QTest::newRow("log file command") << QByteArray("MainWindow") << QByteArray("&Export log") << "Log to &file";
        QTest::newRow("unsaved changes") << QByteArray("MainWindow")
                                         << QByteArray("Current project has unsaved changes. Continue anyway?")
                                         << "The current project has unsaved changes. Yes discards them; No keeps "
                                            "the project open.";
        // The nodes' types read alike in the filter, its menu and the table.
        QTest::newRow("node type CP") << QByteArray("QObject") << QByteArray("Undef") << "PC";
        QTest::newRow("filter entry CP") << QByteArray("NodesViewWidget") << QByteArray("Undef (CP)") << "PC (CP)";
        // The context matters as much as the source: this short text is looked up for this one
        // widget and says nothing about the same letters elsewhere.
        QTest::newRow("filter's tag") << QByteArray("NodesViewWidget") << QByteArray("TO") << "Tag";
    }

    // Texts that count say "1 anchor" and "2 anchors", not "anchors".
    void englishCatalogueCountsInPlurals_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // "%Ln" is replaced by the count, written the way the default locale writes numbers.
        // Shared by the next two rows, so 1 and 20 are looked up under the very same key.
        const QByteArray notReported("%Ln anchors did not report the cleared schedule:");
        QTest::newRow("1 anchor") << QByteArray("LsbDialog") << notReported << 1
                                  << "1 anchor did not report the cleared schedule:";
        QTest::newRow("20 anchors") << QByteArray("LsbDialog") << notReported << 20
                                    << "20 anchors did not report the cleared schedule:";
        QTest::newRow("1 area") << QByteArray("LsbDialog") << QByteArray("%Ln areas") << 1 << "1 area";
        QTest::newRow("2 areas") << QByteArray("LsbDialog") << QByteArray("%Ln areas") << 2 << "2 areas";
        // The whole sentence changes with the count, not just the noun: "items are" becomes "item
        // is".
        QTest::newRow("the verb too") << QByteArray("NodesViewWidget")
                                      << QByteArray("(%Ln items are associated and cannot be deleted)") << 1
                                      << "(1 item is associated and cannot be deleted)";
        QTest::newRow("anchors to delete") << QByteArray("NodeManager")
                                           << QByteArray("Would you like to delete %Ln selected items?") << 2
                                           << "Would you like to delete 2 selected items?";
        QTest::newRow("one device") << QByteArray("OTAWindow") << QByteArray("Incompatible firmware - %Ln devices.")
                                    << 1 << "Incompatible firmware - 1 device.";
        QTest::newRow("import of one anchor") << QByteArray("AnchorImport") << QByteArray("%Ln anchors") << 1
                                              << "1 anchor";
        // English uses the plural for zero, so 0 must pick the same form as 2.
        QTest::newRow("import of no node") << QByteArray("NodeImport") << QByteArray("%Ln nodes") << 0 << "0 nodes";
        QTest::newRow("import of trackables") << QByteArray("TrackableImport") << QByteArray("%Ln trackables") << 2
                                              << "2 trackables";
        // Large counts come with the locale's digit grouping.
        QTest::newRow("unknown anchors of a large import") << QByteArray("ScheduleItemTableView")
                                                           << QByteArray("%Ln unknown anchors") << 400000
                                                           << "400,000 unknown anchors";
        QTest::newRow("one unknown anchor") << QByteArray("ScheduleItemTableView") << QByteArray("%Ln unknown anchors")
                                            << 1 << "1 unknown anchor";
        QTest::newRow("the report's one error") << QByteArray("AutoScheduleReport") << QByteArray("%Ln Errors") << 1
                                                << "1 Error";
        QTest::newRow("a node heard a minute ago") << QByteArray("DataNode") << QByteArray("%Ln minutes") << 1
                                                   << "1 minute";
        // The escaped bytes are one character in UTF-8. The blank after the last escape ends it; a
        // hex digit there would be read as part of the escape.
        QTest::newRow("a line cut by one character")
            << QByteArray("BoundedTextFeed") << QByteArray(" \xe2\x80\xa6 [%Ln more characters]") << 1
            << QString::fromUtf8(" \xe2\x80\xa6 [1 more character]");
        QTest::newRow("one auto-save error") << QByteArray("MyStatusBar") << QByteArray("%Ln errors") << 1 << "1 error";
        QTest::newRow("two auto-save errors") << QByteArray("MyStatusBar") << QByteArray("%Ln errors") << 2 << "2 errors";
        // Only the count is filled in by translate; "%1" must come through untouched for a later
        // arg() call.
        QTest::newRow("firmware applied to none of one device")
            << QByteArray("OTAWindow") << QByteArray("The firmware update will not be applied to %1 out of %Ln devices.")
            << 1 << "The firmware update will not be applied to %1 out of 1 device.";
        QTest::newRow("devices on battery")
            << QByteArray("OTAWindow")
            << QByteArray("Not connected to external power: %1 out of %Ln devices; auto-OTA will not be applied to:")
            << 2 << "Not connected to external power: %1 out of 2 devices; auto-OTA will not be applied to:";
        QTest::newRow("one node not updated")
            << QByteArray("OTAAutoResultForm") << QByteArray("%Ln nodes were not updated: they keep the firmware they ran.")
            << 1 << "1 node was not updated: it keeps the firmware it ran.";
        // The line break is part of the key and must also be kept in the translation.
        QTest::newRow("schedule clearing")
            << QByteArray("LsbDialog")
            << QByteArray("Clear the TDOA schedule running on %Ln anchors of the project, in %1?\n"
                          "Every anchor is cleared, including those the table does not show.")
            << 1
            << "Clear the TDOA schedule running on 1 anchor of the project, in %1?\n"
               "Every anchor is cleared, including those the table does not show.";
    }

    // Every counted text of the catalogue reads as plain English: no "anchor(s)", and a text
    // that counts has its singular and its plural, each with the count.
    void catalogueCountsInPlainEnglish()
    {
        // Reads the editable source of the catalogue rather than the compiled one, as both forms
        // of a counted text can be seen there side by side.
        QFile file(TestEnvironment::fixturePath(QStringLiteral("../../src/resources/translations/Morvande_en.ts")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QXmlStreamReader xml(&file);
        QString context;
        QString source;
        bool numerus = false;
        QStringList forms;
        QStringList faults;
        int counted = 0;
        // Notes the fault and goes on, so that one run lists them all. It takes the context by
        // reference and so reports the one being read at the time of the call.
        const auto check = [&](const QString &text) {
            if (text.contains(QLatin1String("(s)")))
                faults << context + QStringLiteral(": ") + text;
        };
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("message")) {
                // Remembered until the message ends, as it decides how the translation inside is
                // read. The forms are cleared here, or those of the message before would be
                // counted too.
                numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                forms.clear();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
                check(source);
            } else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                forms << xml.readElementText();
                check(forms.last());
            } else if (xml.isStartElement() && xml.name() == QLatin1String("translation") && !numerus) {
                // Only for uncounted messages: a counted translation holds numerusform elements,
                // and readElementText raises an error when it meets a child element.
                check(xml.readElementText());
            } else if (xml.isEndElement() && xml.name() == QLatin1String("message") && numerus) {
                // Judged at the closing tag, when the source and all the forms have been read.
                ++counted;
                // Either placeholder will do. With no forms at all this is true, but the test on
                // the number of forms below catches that.
                const bool withCount = std::all_of(forms.cbegin(), forms.cend(), [](const QString &form) {
                    return form.contains(QLatin1String("%n")) || form.contains(QLatin1String("%Ln"));
                });
                // One form for both counts only where no plural noun follows the count (" and
                // %Ln more").
                static const QRegularExpression pluralNoun(QStringLiteral("%L?n(?: [A-Za-z-]+){0,3}?s\\b"));
                // Two equal forms are a fault only when a word ending in "s" comes within three
                // words after the count. "%Ln more characters" matches and needs a singular of its
                // own; "%Ln more" does not match and may stay the same for both.
                const bool alike = forms.size() == 2 && forms.first() == forms.last()
                                   && pluralNoun.match(forms.last()).hasMatch();
                if (forms.size() != 2 || alike || !withCount)
                    faults << context + QStringLiteral(": ") + source + QStringLiteral(" -> ") + forms.join(" | ");
            }
        }
        // The loop also ends when the XML is broken, so without this check a file cut short would
        // pass on the part that was read.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Keeps the test from passing with nothing checked, should no message in the file be
        // marked as counted.
        QVERIFY(counted > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The command line as main reads it before anything needs a display: Qt's own options and
    // their values are passed over, the first of the program's arguments decides.
    void readsTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("said"); // the refusal, or the notice of a run
        // The column is an int, so the enumerators are stored as plain numbers and turned back for
        // comparison in readsTheCommandLine.
        const int run = StartUp::CommandLine::Run;
        const int refuse = StartUp::CommandLine::Refuse;
        const QString lateLog = QStringLiteral("morvande: \"-log\" writes the log to files only as the first "
                                               "argument (morvande -log -test): this run writes none");
        QTest::newRow("nothing") << QStringList{} << run << QString();
        QTest::newRow("-log first") << QStringList{"-log", "-test"} << run << QString();
        // A misplaced "-log" does not stop the program: the action is still Run, and the text
        // arrives as a notice, not as a refusal.
        QTest::newRow("-log after -test") << QStringList{"-test", "-log"} << run << lateLog;
        // "-platform" takes "offscreen" as its value and both are passed over, so "-log" still
        // counts as the first argument.
        QTest::newRow("-log first after Qt's options") << QStringList{"-platform", "offscreen", "-log"} << run << QString();
        QTest::newRow("-log after -log") << QStringList{"-log", "-log"} << run << lateLog;
        QTest::newRow("--help") << QStringList{"-test", "--help"} << int(StartUp::CommandLine::Help) << QString();
        // Here the value is joined on with "=", so the argument after it is not swallowed as a
        // value.
        QTest::newRow("-? after a Qt option") << QStringList{"--style=fusion", "-?"} << int(StartUp::CommandLine::Help)
                                              << QString();
        QTest::newRow("--version") << QStringList{"--platform", "xcb", "--version"}
                                   << int(StartUp::CommandLine::Version) << QString();
        // A request for help wins over an unknown option, even one that stands before it.
        QTest::newRow("--help before an unknown one") << QStringList{"--bogus", "--help"}
                                                      << int(StartUp::CommandLine::Help) << QString();
        QTest::newRow("unknown option") << QStringList{"--bogus"} << refuse << "morvande: unknown option \"--bogus\"";
        // This Qt option takes no value, so with one attached it is no longer recognised as Qt's
        // and is refused.
        QTest::newRow("a Qt flag given a value") << QStringList{"-reverse=yes"} << refuse
                                                 << "morvande: unknown option \"-reverse=yes\"";
        // "-test" is swallowed as the window title although it looks like an option, which leaves
        // "-x" as the argument to be refused.
        QTest::newRow("a value after a Qt option is its own")
            << QStringList{"-qwindowtitle", "-test", "-x"} << refuse << "morvande: unknown option \"-x\"";
        QTest::newRow("a project file")
            << QStringList{"-test", "/home/anna/plan.ktv"} << refuse
            << "morvande: unknown argument \"/home/anna/plan.ktv\": the program opens no file named on its command "
               "line; open a project from its home screen or its \"File\" menu";
    }

    void readsTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, said);
        // The list has the shape of argv, with the program's path first, so the rows give only
        // what follows it.
        const StartUp::CommandLine line =
            StartUp::readCommandLine(QStringList{QStringLiteral("/usr/bin/morvande")} + arguments);
        QCOMPARE(int(line.action), action);
        // One column serves both texts: a refused line is compared by its refusal, the others by
        // their notice, which must be empty for Help and Version.
        QCOMPARE(action == StartUp::CommandLine::Refuse ? line.refusal : line.notice, said);
    }

    void englishCatalogueCountsInPlurals()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(int, count);
        QFETCH(QString, shown);
        QTranslator qt, qtBase, application;
        QVERIFY(StartUp::installTranslators(qt, qtBase, application, QStringLiteral("en_US")));
        // As on an English desk, whatever locale the test machine has.
        const QLocale before;
        // "%Ln" is written with the default locale: 400000 becomes "400,000" here but would have
        // other separators under, say, a German one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString translated = QCoreApplication::translate(context.constData(), source.constData(), nullptr, count);
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed locale to later tests.
        QLocale::setDefault(before);
        QCOMPARE(translated, shown);
    }

    void englishCatalogueMendsWindowTexts()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, shown);
        QTranslator qt, qtBase, application;
        QVERIFY(StartUp::installTranslators(qt, qtBase, application, QStringLiteral("en_US")));
        // Called without a count, so these entries are plain ones with a single form.
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), shown);
    }

    void englishTranslationLoads()
    {
        QTranslator qt, qtBase, application;
        QVERIFY(StartUp::installTranslators(qt, qtBase, application, QStringLiteral("en_US")));
        QVERIFY(!application.isEmpty());
        // The English text equals its source, so what is pinned here is that the entry is left as
        // it is and keeps its placeholder.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Start Morvande %1"),
                 QStringLiteral("Start Morvande %1"));
        // Loading must also be quiet: the error list was emptied by init, so whatever is in it
        // comes from this test.
        QVERIFY2(m_log->errors.isEmpty(), qPrintable(m_log->errors.join(QLatin1Char('\n'))));
    }

    // A catalogue in the working folder's "translations" wins over the built-in copy; so
    // does one lying in the working folder itself.
    void applicationCatalogueIsLookedForInTheWorkingFolders_data()
    {
        QTest::addColumn<QString>("subfolder");
        QTest::newRow("translations") << QStringLiteral("translations");
        // An empty subfolder means the working folder itself; the test then adds no slash and no
        // name.
        QTest::newRow("working folder") << QString();
    }

    void applicationCatalogueIsLookedForInTheWorkingFolders()
    {
        QFETCH(QString, subfolder);
        const QString work = TestEnvironment::makeTempDir(QStringLiteral("catalogue"));
        const QString folder = subfolder.isEmpty() ? work : work + QLatin1Char('/') + subfolder;
        // The file is named for the language only, while "xx_YY" is asked for below. It is found
        // because a QTranslator that misses the full name drops the part after the last underscore
        // and tries again.
        copyBuiltInCatalogue(folder, QStringLiteral("Morvande_xx.qm"));

        WorkingFolder inside(work);
        QTranslator qt, qtBase, application;
        QVERIFY(StartUp::installTranslators(qt, qtBase, application, QStringLiteral("xx_YY")));
        // Both sides are made absolute while the working folder is still the temporary one, since
        // a relative path would resolve elsewhere later. The folder is compared, not just the
        // success, to show which copy was taken.
        QCOMPARE(QFileInfo(application.filePath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    }

    void missingApplicationCatalogueIsLogged()
    {
        QTranslator qt, qtBase, application;
        QVERIFY(!StartUp::installTranslators(qt, qtBase, application, QStringLiteral("zz_ZZ")));
        // The list must hold this one entry and no other, so nothing may be logged as an error for
        // the two Qt translators in this case. The full name asked for is reported, not a
        // shortened one.
        QCOMPARE(m_log->errors,
                 QStringList{QStringLiteral("Failed to load application_translation Morvande_zz_ZZ")});
    }

    void inactiveSelectionIsLightCyanAndReadable_data()
    {
        QTest::addColumn<QPalette>("base");
        QTest::newRow("application's own") << QApplication::palette();
        QTest::newRow("dark gray") << QPalette(Qt::darkGray);
        // The hard case: white on the light cyan has a contrast of only about 1.1, so the text
        // colour must be replaced, not carried over. Black on it would reach about 18.
        QTest::newRow("white selected text") << whiteSelectedText();
    }

    void inactiveSelectionIsLightCyanAndReadable()
    {
        QFETCH(QPalette, base);
        const QPalette palette = StartUp::withInactiveHighlight(base);
        const QColor highlight = palette.brush(QPalette::Inactive, QPalette::Highlight).color();
        QCOMPARE(highlight, QColor(0xAA, 0xFF, 0xFF));
        // The colour alone is not enough: a brush with another style would fill with a pattern, or
        // not at all.
        QCOMPARE(palette.brush(QPalette::Inactive, QPalette::Highlight).style(), Qt::SolidPattern);
        // The text colour itself is left open; only its contrast with the highlight is held to a
        // limit.
        const QColor text = palette.color(QPalette::Inactive, QPalette::HighlightedText);
        // The usual threshold for readable text.
        QVERIFY2(contrastRatio(text, highlight) >= 4.5, qPrintable(text.name()));
        // The active window's selection is the style's.
        for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
            QCOMPARE(palette.color(QPalette::Active, role), base.color(QPalette::Active, role));
    }

    void guardedStepReportsWhatEscapes_data()
    {
        QTest::addColumn<int>("thrown"); // 0 nothing, 1 a standard exception, 2 anything else
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0 << QStringList{} << QString() << QString();
        // The log entry joins title and message with a colon, while the box shows them apart.
        QTest::newRow("standard") << 1 << QStringList{QStringLiteral("App std error: disk on fire")}
                                  << QStringLiteral("App std error") << QStringLiteral("disk on fire");
        // A thrown value that is not a standard exception carries no message to show, so a fixed
        // word stands in the box and the log has the title alone.
        QTest::newRow("other") << 2 << QStringList{QStringLiteral("App critical error")}
                               << QStringLiteral("App critical error") << QStringLiteral("undefined");
    }

    void guardedStepReportsWhatEscapes()
    {
        QFETCH(int, thrown);
        QFETCH(QStringList, logged);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QString shownTitle, shownText;
        // Set up before the guarded call, because a box opened inside it blocks until someone
        // answers.
        answerNextMessageBox(&shownTitle, &shownText);
        bool finished = false;

        const bool ran = StartUp::runGuarded([&] {
            if (thrown == 1)
                throw std::runtime_error("disk on fire");
            if (thrown == 2)
                throw 42;
            // Reached only when nothing was thrown. Together with the return value it shows that
            // the step ran to its end and was not just reported as done.
            finished = true;
        });

        QCOMPARE(ran, thrown == 0);
        QCOMPARE(finished, thrown == 0);
        QCOMPARE(m_log->errors, logged);
        // In the row that throws nothing no box ever ran an event loop, so the timer is still
        // waiting. It must fire here, while the two strings exist, and not during a later row,
        // where it would answer the wrong box.
        QCoreApplication::processEvents();
        QCOMPARE(shownTitle, title);
        QCOMPARE(shownText, text);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output is included below, after
// the definition it refers to.
MORVANDE_TEST_MAIN(TestStartUp)
#include "tst_startup.moc"
