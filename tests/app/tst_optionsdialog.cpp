/*
 * Drives a real options window with mouse clicks and checks what it leaves behind: its geometry in
 * QSettings, the schema in ParamsConfigManager and the schema mode in VornSetting. These stores
 * outlive a single window, so init() resets them before every test and no test depends on the one
 * before. Options shows the window and finds its parts; ScriptedPrompts holds the answers to
 * choosers and message boxes, which are queued before the click that needs them.
 */
#include "app/optionsdialog.h"
#include "app/vornsetting.h"
#include "params/paramsconfigmanager.h"
#include "params/paramssourcewidget.h"
#include "support/paramschemafiles.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QtTest>

namespace {

const QString kGroup = QStringLiteral("OptionsDialogClass");
const QString kModeKey = QStringLiteral("params_config_mode");

ParamsConfigManager *schemas()
{
    return ParamsConfigManager::GetIstance();
}

// The options window as a person sees it, with its parts found by name.
struct Options
{
    Options()
    {
        // Shown at construction, because the splitter's sizes and the isVisible() checks need a
        // window that has been laid out.
        dialog.show();
        splitter = child<QSplitter>(&dialog, "splitter");
        buttons = child<QDialogButtonBox>(&dialog, "buttons");
        source = child<ParamsSourceWidget>(&dialog, "widget_params_source");
    }

    void press(QDialogButtonBox::StandardButton which)
    {
        QTest::mouseClick(buttons->button(which), Qt::LeftButton);
    }

    // Drags the splitter's handle by dx pixels.
    void dragSplitter(int dx)
    {
        // QSplitter counts a hidden handle 0 before the first pane, so the one between the first
        // two panes is handle 1.
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint middle = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, middle);
        // Built by hand so that the pressed buttons contain LeftButton: a splitter handle ignores
        // a move without it. The changed button is NoButton, as in a real move.
        QMouseEvent move(QEvent::MouseMove, middle + QPoint(dx, 0), handle->mapToGlobal(middle + QPoint(dx, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, middle + QPoint(dx, 0));
    }

    // The pointers below refer to parts of this dialog and are valid as long as it lives; they are
    // not to be deleted.
    OptionsDialog dialog;
    QSplitter *splitter = nullptr;
    QDialogButtonBox *buttons = nullptr;
    ParamsSourceWidget *source = nullptr;
};

} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void firstOpeningSplitsAt100And600();
    void movedSplitterIsStoredAlsoWhenCancelled();
    void okInstallsTheChosenSchema();
    void okWithAFailingSchemaKeepsTheDialogOpen();
    void form();
};

void TestOptionsDialog::init()
{
    QSettings().remove(kGroup);
    VornSetting::getInstance()->remove(kModeKey);
    VornSetting::getInstance()->remove(ParamsConfigManager::RecentSettingKey);
    // A test that installs a file schema leaves it current in the singleton, while the
    // failing-schema test expects to start from eResource.
    schemas()->setCurrentConfig(schemas()->loadResourceConfig());
}

void TestOptionsDialog::firstOpeningSplitsAt100And600()
{
    OptionsDialog dialog;
    auto *splitter = child<QSplitter>(&dialog, "splitter");
    // Wide enough for both panes at the sizes set, so the splitter need not scale them.
    const int margins = dialog.layout()->contentsMargins().left() + dialog.layout()->contentsMargins().right();
    // The panes need 700 pixels between them, the handle and the layout's side margins come on
    // top. In a narrower window the splitter would shrink both and the exact comparison would
    // fail.
    dialog.resize(100 + 600 + splitter->handleWidth() + margins, dialog.height());
    dialog.show();
    QCOMPARE(splitter->sizes(), (QList<int>{100, 600}));
}

void TestOptionsDialog::movedSplitterIsStoredAlsoWhenCancelled()
{
    QList<int> moved;
    QSize size;
    {
        // The block ends this window before the next is built, so the second one has to get its
        // size and panes from the settings.
        Options first;
        first.dialog.resize(700, 420);
        const QList<int> before = first.splitter->sizes();
        first.dragSplitter(80);
        moved = first.splitter->sizes();
        // The drag must have worked before storing it means anything: a left pane of 100 has to
        // read 180 here.
        QCOMPARE(moved.at(0), before.at(0) + 80);
        size = first.dialog.size();
        first.press(QDialogButtonBox::Cancel);
        QCOMPARE(first.dialog.result(), int(QDialog::Rejected));
        QVERIFY(!first.dialog.isVisible());
    }
    QSettings settings;
    settings.beginGroup(kGroup);
    for (const QString &key : {QStringLiteral("geometry"), QStringLiteral("splitter_geometry"),
                               QStringLiteral("splitter_state")})
        QVERIFY2(!settings.value(key).toByteArray().isEmpty(), qPrintable(key));

    Options next;
    QCOMPARE(next.dialog.size(), size);
    QCOMPARE(next.splitter->sizes(), moved);
}

void TestOptionsDialog::okInstallsTheChosenSchema()
{
    const QString dir = TestEnvironment::makeTempDir(QStringLiteral("schemas"));
    const QString path = ParamSchemaFiles::write(dir, "site.cfg", ParamSchemaFiles::schemaText("3.1.0", {"a"}));
    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    QSignalSpy installed(schemas(), &ParamsConfigManager::CurrentConfigChanged);

    Options shown;
    // Clicked near the top left corner, on the button's own indicator. A radio button reacts on
    // its indicator and text, so the middle of a stretched one could miss.
    QTest::mouseClick(child<QRadioButton>(&shown.dialog, "button_file"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, 6));
    // Choosing a file installs nothing by itself; the single change signal counted below comes
    // from Ok.
    QCOMPARE(installed.count(), 0);
    shown.press(QDialogButtonBox::Ok);

    QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
    QVERIFY(!shown.dialog.isVisible());
    QCOMPARE(installed.count(), 1);
    QCOMPARE(schemas()->getCurrentConfig().getMode(), ParamsConfig::eFile);
    QCOMPARE(schemas()->getCurrentConfig().getPath(), path);
    QCOMPARE(VornSetting::getInstance()->getInt(kModeKey), int(ParamsConfig::eFile));
}

void TestOptionsDialog::okWithAFailingSchemaKeepsTheDialogOpen()
{
    ScriptedPrompts prompts;
    QSignalSpy installed(schemas(), &ParamsConfigManager::CurrentConfigChanged);
    // Watches every preference change until the end, so that neither the failed Ok nor the Cancel
    // after it can store something unnoticed.
    QSignalSpy preferencesChanged(VornSetting::getInstance(), &VornSetting::SettingChanged);

    Options shown;
    // "Load from file" with no file chosen: the page has nothing that loads.
    child<QRadioButton>(&shown.dialog, "button_file")->setChecked(true);
    prompts.answerMessage(QMessageBox::Ok);
    shown.press(QDialogButtonBox::Ok);

    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(prompts.calls().first().title, QStringLiteral("Parameter Configuration"));
    QCOMPARE(prompts.calls().first().text, QStringLiteral("Error loading configuration ('')"));
    QVERIFY(shown.dialog.isVisible());
    QCOMPARE(installed.count(), 0);
    QCOMPARE(schemas()->getCurrentConfig().getMode(), ParamsConfig::eResource);
    QVERIFY(!VornSetting::getInstance()->contains(kModeKey));

    // After the failed Ok the window must still close by Cancel, without a second message and with
    // the resource schema still current.
    shown.press(QDialogButtonBox::Cancel);
    QVERIFY(!shown.dialog.isVisible());
    QCOMPARE(shown.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(installed.count(), 0);
    QCOMPARE(preferencesChanged.count(), 0);
    QCOMPARE(schemas()->getCurrentConfig().getMode(), ParamsConfig::eResource);
}

void TestOptionsDialog::form()
{
    Options shown;
    QCOMPARE(shown.dialog.objectName(), kGroup);
    QCOMPARE(shown.dialog.windowTitle(), QStringLiteral("Options"));
    QVERIFY(!(shown.dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    auto *common = child<QPushButton>(&shown.dialog, "button_common");
    QVERIFY(common->isChecked());
    QVERIFY(!shown.splitter->childrenCollapsible());
    auto *box = child<QGroupBox>(&shown.dialog, "box_params_source");
    QCOMPARE(box->title(), QStringLiteral("Configuration:"));
    // The source page sits directly in the titled box, not merely somewhere in the window.
    QCOMPARE(shown.source->parentWidget(), box);
    QCOMPARE(shown.buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

MORVANDE_TEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
