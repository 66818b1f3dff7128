/*
 * Drives the page that chooses between the built-in parameter schema and one loaded from a file,
 * clicking its real buttons and reading back its texts, its path list, the stored preferences and
 * the manager's current schema. Preferences and schema manager are shared instances that outlive a
 * test, so init() puts both back to a known state first. Prompts are scripted: a test queues the
 * answer, then does the click that opens the chooser or box, then inspects the recorded calls. The
 * tests keep two stages apart: picking a file changes the page and the stored folder, while
 * apply() installs the schema and stores mode and recent list.
 */
#include "app/vornsetting.h"
#include "params/paramsconfigmanager.h"
#include "params/paramssourcewidget.h"
#include "support/capturedlog.h"
#include "support/paramschemafiles.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// These literals have to match the keys the page stores under. If a key is renamed on one side
// only, the checks of stored values below fail.
const QString kModeKey = QStringLiteral("params_config_mode");
const QString kRecentKey = QStringLiteral("params_config_recent");
const QString kDocumentsKey = QStringLiteral("documents_dir");
const QString kTitle = QStringLiteral("Parameter Configuration");
const QString kFilter = QStringLiteral("Configurations (*.cfg *.conf);;All files (*.*)");

VornSetting *preferences()
{
    return VornSetting::getInstance();
}

ParamsConfigManager *schemas()
{
    return ParamsConfigManager::GetIstance();
}

// The page as the options window shows it, with its parts found by name.
struct Page
{
    // Preferences and current schema must be set before a Page is built, because the tests that
    // fill the recent list expect to find it already worked through here. The part pointers belong
    // to the widget and stay null when a name is not found.
    Page()
    {
        widget.show();
        resource = widget.findChild<QRadioButton *>("button_resource");
        file = widget.findChild<QRadioButton *>("button_file");
        paths = widget.findChild<QComboBox *>("field_path");
        browse = widget.findChild<QToolButton *>("button_path");
    }

    // A click on the radio button's indicator, where a person clicks.
    static void click(QAbstractButton *button)
    {
        // The point lies 6 pixels in from the left at half height, (6, 10) on a button 20 high.
        // The middle of a wide radio button may lie beyond its text, where a click does not toggle
        // it.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }

    // Returns the paths in list order. If an entry's text and data differ, the result is a single
    // line naming the index, so the caller's QCOMPARE fails and prints where.
    QStringList listed() const
    {
        QStringList items;
        for (int i = 0; i < paths->count(); ++i) {
            // Shown text and stored path are the same.
            if (paths->itemText(i) != paths->itemData(i).toString())
                return {QStringLiteral("text and path differ at %1").arg(i)};
            items << paths->itemData(i).toString();
        }
        return items;
    }

    // Held by value, so the page goes at the end of the test body, before cleanup() takes the
    // scripted prompts away.
    ParamsSourceWidget widget;
    QRadioButton *resource = nullptr;
    QRadioButton *file = nullptr;
    QComboBox *paths = nullptr;
    QToolButton *browse = nullptr;
};

} // namespace

// Slots ending in _data supply the rows for the slot of the same name without the ending, and
// init() and cleanup() run around each row. Nothing restores preferences or schema afterwards; the
// next init() does that.
class TestParamsSourceWidget : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The path is made absolute because the tests compare it, and paths built from it, as
        // plain strings with what the page lists and stores.
        m_dir = QDir(TestEnvironment::makeTempDir(QStringLiteral("schemas"))).absolutePath();
        preferences()->remove(kModeKey);
        preferences()->remove(kRecentKey);
        preferences()->remove(kDocumentsKey);
        // A test that applied a file leaves it current in the shared manager, so the built-in
        // schema is installed again before the next page is built.
        schemas()->setCurrentConfig(schemas()->loadResourceConfig());
        schemas()->printErrors();
        // A new object starts with no recorded calls, so the call counts below hold per row.
        // cleanup() has already released the old one; reset() alone would construct the new object
        // before destroying the old.
        m_prompts.reset(new ScriptedPrompts);
    }

    void cleanup()
    {
        m_prompts.reset();
    }

    void builtInCurrentWithoutRecentFiles_data()
    {
        QTest::addColumn<QString>("documentsDir"); // "" nothing stored
        QTest::newRow("no folder stored") << QString();
        QTest::newRow("folder stored") << QStringLiteral("/srv/site-schemas");
    }

    void builtInCurrentWithoutRecentFiles()
    {
        QFETCH(QString, documentsDir);
        // An empty column stands for an absent preference, so the key is left out rather than
        // stored as an empty string.
        if (!documentsDir.isEmpty())
            preferences()->insert(kDocumentsKey, documentsDir);

        Page page;
        QVERIFY(page.resource->isChecked());
        QCOMPARE(page.resource->text(), QStringLiteral("Default, ver. 1.1.0"));
        QVERIFY(page.resource->isEnabled());
        QCOMPARE(page.file->text(), QStringLiteral("Load from file"));
        QVERIFY(page.file->isEnabled());
        QCOMPARE(page.listed(), QStringList());

        QSignalSpy changes(preferences(), &VornSetting::SettingChanged);
        // The empty answer plays a cancelled chooser, and the callback runs while the chooser is
        // open. A failing QVERIFY in it leaves only the callback, but the test is still marked as
        // failed.
        m_prompts->answerOpenFile(QString(), [&](const ScriptedPrompts::Call &) {
            QVERIFY(page.file->isChecked()); // the click went through before the chooser opened
        });
        Page::click(page.file);
        QCOMPARE(m_prompts->calls().size(), 1);
        const ScriptedPrompts::Call call = m_prompts->calls().at(0);
        QCOMPARE(call.kind, ScriptedPrompts::Kind::OpenFile);
        QCOMPARE(call.title, kTitle);
        QCOMPARE(call.filter, kFilter);
        QCOMPARE(call.parent, &page.widget);
        // Without a stored folder the chooser starts in the first documents location of the
        // platform; with one it starts there, "/srv/site-schemas" in the second row.
        const QString expectedFolder = documentsDir.isEmpty()
            ? QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0)
            : documentsDir;
        // value(0) gives an empty string when the platform lists no such folder, and the next
        // comparison would then prove nothing.
        QVERIFY(!expectedFolder.isEmpty());
        QCOMPARE(call.path, expectedFolder);

        // Cancelled: back to the built-in schema, nothing stored.
        QVERIFY(page.resource->isChecked());
        QVERIFY(!page.file->isChecked());
        QCOMPARE(changes.count(), 0);
    }

    // The path list is kept with the latest choice first and without duplicates. The four choices
    // here take it through {site}, {site}, {other, site} and {site, other}.
    void choosingAFileListsItOnce()
    {
        const QString site = ParamSchemaFiles::write(m_dir, "site.cfg", ParamSchemaFiles::schemaText("2.0.1", {"a"}));
        // A file without a version still loads; its button text then ends in "ver. " with nothing
        // after it, unlike the bare "Load from file" of a page with no file loaded.
        const QString other = ParamSchemaFiles::write(m_dir, "other.conf", ParamSchemaFiles::schemaText("", {"b"}));
        Page page;
        QSignalSpy changes(preferences(), &VornSetting::SettingChanged);
        QSignalSpy current(schemas(), &ParamsConfigManager::CurrentConfigChanged);

        m_prompts->answerOpenFile(site);
        Page::click(page.file);
        QVERIFY(page.file->isChecked());
        QCOMPARE(page.file->text(), QStringLiteral("Load from file, ver. 2.0.1"));
        QCOMPARE(page.listed(), QStringList{site});
        QCOMPARE(page.paths->currentIndex(), 0);
        // The folder is stored at once; the source only on apply.
        QCOMPARE(preferences()->getString(kDocumentsKey), m_dir);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), kDocumentsKey);
        QVERIFY(!preferences()->contains(kModeKey));
        // Picking a file does not touch the manager: the current schema changes in apply().
        QCOMPARE(current.count(), 0);

        m_prompts->answerOpenFile(site);
        Page::click(page.browse);
        QCOMPARE(page.listed(), QStringList{site});
        // The first choice stored its folder, so the second chooser opens in m_dir.
        QCOMPARE(m_prompts->calls().last().path, m_dir);

        m_prompts->answerOpenFile(other);
        Page::click(page.browse);
        QCOMPARE(page.file->text(), QStringLiteral("Load from file, ver. "));
        QCOMPARE(page.listed(), (QStringList{other, site}));

        m_prompts->answerOpenFile(site);
        Page::click(page.browse);
        QCOMPARE(page.listed(), (QStringList{site, other}));
        QCOMPARE(page.file->text(), QStringLiteral("Load from file, ver. 2.0.1"));
        // Four choices, four choosers: no message box came up between them.
        QCOMPARE(m_prompts->calls().size(), 4);
    }

    void choosingABadFileWarns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // %1: the path
        QTest::newRow("does not parse") << "broken.cfg" << "Error parsing the file ('%1')";
        QTest::newRow("cannot be opened") << "gone.cfg" << "Error opening the file ('%1'): No such file or directory";
    }

    void choosingABadFileWarns()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Written for both rows, while gone.cfg is never created. The second row therefore reaches
        // the failure to open and not the failure to parse.
        ParamSchemaFiles::write(m_dir, "broken.cfg", "json = { hw_param = ( { num = } ); };");
        const QString path = m_dir + '/' + name;

        Page page;
        QSignalSpy changes(preferences(), &VornSetting::SettingChanged);
        // The answers are queued in the order the prompts appear: first the chooser returns the
        // bad path, then the warning is dismissed.
        m_prompts->answerOpenFile(path);
        m_prompts->answerMessage(QMessageBox::Ok);
        Page::click(page.file);

        QCOMPARE(m_prompts->calls().size(), 2);
        const ScriptedPrompts::Call box = m_prompts->calls().at(1);
        QCOMPARE(box.kind, ScriptedPrompts::Kind::Message);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, kTitle);
        QCOMPARE(box.text, message.arg(path));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(page.resource->isChecked());
        QCOMPARE(page.file->text(), QStringLiteral("Load from file"));
        QCOMPARE(page.listed(), QStringList());
        // A failed file leaves no trace in the preferences, not even its folder, which a good
        // choice stores at once.
        QCOMPARE(changes.count(), 0);
    }

    void fileCurrentIsShownChecked_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("with version") << "3.1.4";
        QTest::newRow("without version line") << "";
    }

    void fileCurrentIsShownChecked()
    {
        QFETCH(QString, version);
        const QString older = ParamSchemaFiles::write(m_dir, "older.cfg", ParamSchemaFiles::schemaText("1.0.0", {"a"}));
        const QString path = ParamSchemaFiles::write(m_dir, "current.cfg", ParamSchemaFiles::schemaText(version, {"b"}));
        // The current file is stored second on purpose of the check below: the page has to bring
        // it to the front, turning {older, path} into {path, older}.
        preferences()->insert(kRecentKey, QStringList{older, path});
        schemas()->setCurrentConfig(schemas()->loadFileConfig(path));

        Page page;
        QVERIFY(page.file->isChecked());
        // With an empty version the expected text is "Load from file, ver. ", which still tells a
        // loaded file from none.
        QCOMPARE(page.file->text(), QStringLiteral("Load from file, ver. ") + version);
        QCOMPARE(page.resource->text(), QStringLiteral("Default, ver. 1.1.0"));
        QCOMPARE(page.listed(), (QStringList{path, older}));
        QCOMPARE(page.paths->currentIndex(), 0);
        QCOMPARE(m_prompts->calls().size(), 0);
    }

    void recentFilesThatFailLeaveTheList()
    {
        const QString missing = m_dir + "/missing.cfg";
        const QString broken = ParamSchemaFiles::write(m_dir, "broken.cfg", "json = { hw_param = ( ); };");
        const QString good = ParamSchemaFiles::write(m_dir, "good.cfg", ParamSchemaFiles::schemaText("6.0.0", {"a"}));
        const QString later = ParamSchemaFiles::write(m_dir, "later.cfg", "not a schema");
        // The order matters: a missing file, one that does not parse, a good one, and another bad
        // one behind it that must not be opened.
        preferences()->insert(kRecentKey, QStringList{missing, broken, good, later});

        Page page;
        // The missing file is never listed; the broken one is tried and dropped without a box;
        // the first that loads is the file candidate and the files after it are not tried.
        QCOMPARE(page.listed(), (QStringList{good, later}));
        QVERIFY(page.resource->isChecked());
        QCOMPARE(page.file->text(), QStringLiteral("Load from file, ver. 6.0.0"));
        // Exactly one error shows that later.cfg was not tried, since its text would not have
        // parsed either. It also means that no error of an earlier test may still be in the
        // manager.
        QCOMPARE(schemas()->getErrors(), QStringList{QStringLiteral("Error parsing the file ('%1')").arg(broken)});
        QCOMPARE(m_prompts->calls().size(), 0);

        // With a list, clicking "Load from file" opens nothing.
        Page::click(page.file);
        QVERIFY(page.file->isChecked());
        QCOMPARE(m_prompts->calls().size(), 0);

        QVERIFY(page.widget.apply(true));
        // apply() writes back the list as the page shows it, so the two failed files leave the
        // stored list as well. Mode 2 stands for a file and mode 1 for the built-in schema.
        QCOMPARE(preferences()->value(kRecentKey).toStringList(), (QStringList{good, later}));
        QCOMPARE(preferences()->getInt(kModeKey), 2);
        QCOMPARE(schemas()->getCurrentConfig().value("path").toString(), good);
    }

    // The page remembers the last file that loaded separately from the entry selected in the list.
    // A failing pick changes the list and the text but not that candidate, and apply() installs
    // the candidate.
    void pickingAFailingRecentFileKeepsTheLastGoodOne()
    {
        const QString good = ParamSchemaFiles::write(m_dir, "good.cfg", ParamSchemaFiles::schemaText("6.0.0", {"a"}));
        const QString spoilt = ParamSchemaFiles::write(m_dir, "spoilt.cfg", ParamSchemaFiles::schemaText("7.0.0", {"b"}));
        preferences()->insert(kRecentKey, QStringList{good, spoilt});
        Page page;
        QCOMPARE(page.listed(), (QStringList{good, spoilt}));
        // The file is overwritten after the page has listed it, so the failure appears when it is
        // picked and not while the page is built.
        ParamSchemaFiles::write(m_dir, "spoilt.cfg", "json = { hw_param = ( { num = 1 ");

        m_prompts->answerMessage(QMessageBox::Ok);
        // Changing the index from code takes the same path as a person's pick. Entry 1 is the
        // spoilt file; although it fails it moves to the front, so the good one is now entry 1.
        page.paths->setCurrentIndex(1);
        QCOMPARE(m_prompts->calls().size(), 1);
        QCOMPARE(m_prompts->calls().at(0).text, QStringLiteral("Error parsing the file ('%1')").arg(spoilt));
        QCOMPARE(page.listed(), (QStringList{spoilt, good}));
        QCOMPARE(page.file->text(), QStringLiteral("Load from file"));

        // Picking the good one again restores its version.
        page.paths->setCurrentIndex(1);
        QCOMPARE(page.listed(), (QStringList{good, spoilt}));
        QCOMPARE(page.file->text(), QStringLiteral("Load from file, ver. 6.0.0"));

        // The spoilt file is picked once more, so apply() runs with a failing entry selected. It
        // still has to install good.cfg, version 6.0.0, while the stored list keeps spoilt.cfg
        // first.
        m_prompts->answerMessage(QMessageBox::Ok);
        page.paths->setCurrentIndex(1);
        Page::click(page.file);
        QVERIFY(page.widget.apply(true));
        QCOMPARE(schemas()->getCurrentConfig().value("path").toString(), good);
        QCOMPARE(schemas()->getCurrentConfig().getVersion(), QStringLiteral("6.0.0"));
        QCOMPARE(preferences()->value(kRecentKey).toStringList(), (QStringList{spoilt, good}));
    }

    void applyInstallsTheChoice_data()
    {
        QTest::addColumn<bool>("chooseFile");
        QTest::newRow("built-in, already current") << false;
        QTest::newRow("file") << true;
    }

    void applyInstallsTheChoice()
    {
        QFETCH(bool, chooseFile);
        const QString path = ParamSchemaFiles::write(m_dir, "site.cfg", ParamSchemaFiles::schemaText("2.0.1", {"a"}));
        preferences()->insert(kRecentKey, QStringList{m_dir + "/deleted.cfg"});
        Page page;
        if (chooseFile) {
            m_prompts->answerOpenFile(path);
            Page::click(page.browse);
            QVERIFY(page.file->isChecked());
        }

        // The spies start after the choice, so the folder stored by the chooser is not counted and
        // only what apply() does is seen.
        QSignalSpy changes(preferences(), &VornSetting::SettingChanged);
        QSignalSpy current(schemas(), &ParamsConfigManager::CurrentConfigChanged);
        QVERIFY(page.widget.apply(true));
        // The built-in row counts one change too: applying a schema that is already current still
        // announces it.
        QCOMPARE(current.count(), 1);
        QCOMPARE(preferences()->getInt(kModeKey), chooseFile ? 2 : 1);
        // The deleted file was never listed, so it is gone from the preferences now.
        QCOMPARE(preferences()->value(kRecentKey).toStringList(), chooseFile ? QStringList{path} : QStringList());
        QStringList announced;
        for (const QList<QVariant> &change : changes)
            announced << change.at(0).toString();
        // The order is part of the check: the recent list is stored before the mode.
        QCOMPARE(announced, (QStringList{kRecentKey, kModeKey}));

        const ParamsConfig &installed = schemas()->getCurrentConfig();
        QVERIFY(installed.isUsable());
        QCOMPARE(installed.getMode(), chooseFile ? 2 : 1);
        QCOMPARE(installed.value("path").toString(), chooseFile ? path : QStringLiteral(":/config/rtls"));
        // The file was written with the single parameter "a". The 71 is the number of entries in
        // the built-in schema and has to follow it when parameters are added or removed.
        QCOMPARE(installed.getBody().size(), chooseFile ? 1 : 71);
    }

    void unusableChoiceStoresNothing_data()
    {
        QTest::addColumn<bool>("showMessage");
        QTest::newRow("from the options window") << true;
        QTest::newRow("without message") << false;
    }

    // The button is switched by setChecked() and not by a click, because with an empty list a
    // click would open the chooser. That leaves the file mode selected with no candidate to
    // install.
    void unusableChoiceStoresNothing()
    {
        QFETCH(bool, showMessage);
        Page page;
        // "Load from file" selected while no file has loaded on the page.
        page.file->setChecked(true);
        QSignalSpy changes(preferences(), &VornSetting::SettingChanged);
        QSignalSpy current(schemas(), &ParamsConfigManager::CurrentConfigChanged);
        CapturedLog log;
        if (showMessage)
            m_prompts->answerMessage(QMessageBox::Ok);

        QVERIFY(!page.widget.apply(showMessage));
        const QString message = QStringLiteral("Error loading configuration ('')");
        // The warning is logged in both rows; the flag passed to apply() decides only whether a
        // box shows the same text.
        QCOMPARE(log.warnings, QStringList{message});
        QCOMPARE(m_prompts->calls().size(), showMessage ? 1 : 0);
        if (showMessage) {
            QCOMPARE(m_prompts->calls().at(0).title, kTitle);
            QCOMPARE(m_prompts->calls().at(0).text, message);
        }
        QCOMPARE(changes.count(), 0);
        QCOMPARE(current.count(), 0);
        QVERIFY(!preferences()->contains(kModeKey));
        QVERIFY(!preferences()->contains(kRecentKey));
        // The built-in schema, mode 1, is still current after the refused apply().
        QCOMPARE(schemas()->getCurrentConfig().getMode(), 1);
    }

    void buttonsShowTheSchemaState_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("built-in loaded") << 1 << true << "Default, ver. 8.1.2" << true;
        QTest::newRow("built-in failed") << 1 << false << "Default" << false;
        QTest::newRow("file loaded") << 2 << true << "Load from file, ver. 8.1.2" << true;
        QTest::newRow("file failed") << 2 << false << "Load from file" << true;
    }

    void buttonsShowTheSchemaState()
    {
        QFETCH(int, mode);
        QFETCH(bool, usable);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        Page page;
        // The version is present in the failed rows too, so they prove that an unusable schema
        // hides its version rather than lacking one.
        ParamsConfig config{{"mode", mode}, {"version", "8.1.2"}};
        if (!usable)
            config.insert("error", "failed");
        QRadioButton *button = mode == 1 ? page.resource : page.file;
        // Called directly with a made-up schema, since a failing built-in one cannot be had by
        // clicking. That case disables its button; a failed file leaves its button enabled, so
        // another file can be chosen.
        page.widget.updateButton(config, button, static_cast<ParamsConfig::eMode>(mode));
        QCOMPARE(button->text(), text);
        QCOMPARE(button->isEnabled(), enabled);
    }

private:
    // Absolute and without a trailing slash, so file names are joined to it with "/".
    QString m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

MORVANDE_TEST_MAIN(TestParamsSourceWidget)
#include "tst_paramssourcewidget.moc"
