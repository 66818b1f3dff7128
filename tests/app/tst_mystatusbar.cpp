/*
 * Tests a status bar that holds an auto-save lamp and, while an operation runs, a progress group.
 * The lamp tests bring the shared auto-save service to a status by opening a document, writing,
 * removing files or planting errors, and then compare the lamp's pixels, style and tool tip. The
 * bar is built before those steps, so it has to follow the service's signals. The progress tests
 * call the bar's slots directly and look the group up by name, because it comes and goes with the
 * operation. The service outlives the tests, so cleanup() resets it after each one.
 */
#include "app/mainwindow.h"
#include "app/mystatusbar.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "network/apierror.h"
#include "project/autosaveservice.h"
#include "storage/fileconnector.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// A single instance serves the whole program, so its status, errors and files carry over from one
// test to the next unless cleanup() resets them.
AutoSaveService *service()
{
    return AutoSaveService::GetInstance();
}

QImage lampImage(const QString &colour)
{
    if (colour.isEmpty())
        return QImage();
    // Builds the expected picture from the resource file: "green" loads circle_green_18.png. The
    // fast transformation copies pixels without blending, so the result can be compared exactly.
    return QPixmap(QStringLiteral(":/images/circle_%1_18.png").arg(colour))
        .scaled(18, 18, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .toImage();
}

// Converts to QImage because that type can be compared pixel by pixel.
QImage shownImage(const QLabel *lamp)
{
    return lamp->pixmap(Qt::ReturnByValue).toImage();
}

// The texts given here return in the expected tool tips as "Project: Disk full", so they have to
// change together.
ApiError writeError()
{
    return ApiError(QStringLiteral("Disk full"), QStringLiteral("Project"), QStringLiteral("auto-save.ktv"),
                    ApiError::Error, ApiError::Write);
}

// The ids of the bar's running timers with the blink interval.
QList<int> blinkTimers(QObject *bar)
{
    // The event dispatcher lists only running timers, so an empty result means that the lamp is
    // not blinking. Other timers of the bar are left out by their interval.
    QList<int> ids;
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(bar);
    for (const QAbstractEventDispatcher::TimerInfo &timer : timers) {
        if (timer.interval == MyStatusBar::kBlinkIntervalMs)
            ids.append(timer.timerId);
    }
    return ids;
}

// The status bar as a person sees it, with its parts found by name.
struct Bar
{
    // The bar has to be shown, since isVisible() is false for the children of a hidden window. The
    // lamp and its label exist from construction on, so their pointers can be kept.
    Bar()
    {
        bar.resize(900, 24);
        bar.show();
        lamp = child<QLabel>(&bar, "label_autosave_lamp");
        label = child<QLabel>(&bar, "label_autosave");
    }

    // These four search again on each call and give null while no group exists. A stored pointer
    // would dangle once the group is deleted.
    QWidget *group() const { return bar.findChild<QWidget *>(QStringLiteral("widget_progress")); }
    QLabel *caption() const { return bar.findChild<QLabel *>(QStringLiteral("label_progress")); }
    QProgressBar *progress() const { return bar.findChild<QProgressBar *>(QStringLiteral("progress_bar")); }
    QPushButton *cancel() const { return bar.findChild<QPushButton *>(QStringLiteral("button_progress_cancel")); }

    MyStatusBar bar;
    QLabel *lamp = nullptr;
    QLabel *label = nullptr;
};

} // namespace

class TestMyStatusBar : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void lampFollowsTheAutoSaveStatus_data();
    void lampFollowsTheAutoSaveStatus();
    void lampBlinksWhileASaveRuns();
    void statusFourWithoutErrorsShowsOnlyThePath();
    void failedWriteIsNeverShownAsSaved_data();
    void failedWriteIsNeverShownAsSaved();
    void startShowsTheGroup_data();
    void startShowsTheGroup();
    void cancelEmitsOncePerPressAndKeepsTheGroup();
    void valueUpdateWithAnEmptyFormatKeepsTheFormat();
    void secondStartReplacesTheGroup();
    void updatesWithoutAGroupDoNothing();
    void finishFromTheCancelPressIsSafe();
    void mainWindowCarriesTheStatusBar();

private:
    // Makes a fresh document current: the service removes its files and reports status 0.
    void openDocument();
    // Saves once and returns when the service reports the end of the write.
    void writeAutoSave();

    // Created by openDocument() and deleted by cleanup(). It stays null in tests that open no
    // document.
    Document *m_document = nullptr;
};

// Runs after each test and each data row, including failed ones. The document is taken out of the
// manager before it is deleted, so the manager never holds a dangling pointer.
void TestMyStatusBar::cleanup()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    service()->setErrorsForTests({});
    service()->deleteFile();
    delete m_document;
    m_document = nullptr;
}

void TestMyStatusBar::openDocument()
{
    m_document = new Document;
    DocumentsManager::Instance()->setCurrentDocument(m_document);
    // A known starting point: a later status can come only from the steps of the test itself.
    QCOMPARE(service()->getStatus(), AutoSaveService::NotSaved);
}

void TestMyStatusBar::writeAutoSave()
{
    // wait() runs the event loop for up to ten seconds and counts only signals that arrive
    // meanwhile. It therefore relies on the write finishing after createFile() has returned.
    QSignalSpy written(service(), &AutoSaveService::WriteFinished);
    service()->createFile();
    QVERIFY(written.wait(10000));
}

// There is no row for status 1, which passes too quickly to be reached and then inspected. The
// paths come from the service, so the expected tool tips hold for whatever folder it uses.
void TestMyStatusBar::lampFollowsTheAutoSaveStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("toolTip");

    const QString file = service()->getPath(AutoSaveService::AutoSaveFile);
    const QString backup = service()->getPath(AutoSaveService::BackupFile);
    QTest::newRow("0 no document") << 0 << "white" << "color: lightgray" << file;
    QTest::newRow("2 saved") << 2 << "green" << "" << file;
    QTest::newRow("3 backup only") << 3 << "yellow" << ""
                                   << "There is only an auto-save file backup\n" + backup;
    // Several errors give one count and one cause: the path, then "3 errors", then the text of the
    // last failure.
    QTest::newRow("4 saved with three errors")
        << 4 << "orange" << "" << file + "\n3 errors\nThe last auto-save failed: Project: Disk full";
    QTest::newRow("5 no file") << 5 << "red" << "" << "Auto-save file does not exist";
}

// The bar is built first, so each status is reached through the service's announcements.
void TestMyStatusBar::lampFollowsTheAutoSaveStatus()
{
    QFETCH(int, status);
    QFETCH(QString, lamp);
    QFETCH(QString, style);
    QFETCH(QString, toolTip);

    Bar shown;
    // Status 0 needs no document. The other rows start from one finished write, which alone is
    // enough for status 2.
    if (status != AutoSaveService::NotSaved) {
        openDocument();
        writeAutoSave();
    }
    switch (status) {
    case AutoSaveService::BackupOnly:
        // After a single write, removing the file leads to NoFile, as the case further down shows.
        // The second write leaves a backup, so the same removal now leads to BackupOnly.
        writeAutoSave();
        QVERIFY(QFile::remove(service()->getPath(AutoSaveService::AutoSaveFile)));
        service()->checkStatus();
        break;
    case AutoSaveService::SavedWithErrors:
        service()->setErrorsForTests(QVector<ApiError>(3, writeError()).toList());
        service()->checkStatus();
        break;
    case AutoSaveService::NoFile:
        QVERIFY(QFile::remove(service()->getPath(AutoSaveService::AutoSaveFile)));
        // The file was removed without the service's knowledge, so it is told to look again.
        service()->checkStatus();
        break;
    default:
        break;
    }
    // Confirms that the steps reached the wanted status, so a failure below concerns the bar and
    // not the preparation.
    QCOMPARE(int(service()->getStatus()), status);

    QCOMPARE(shownImage(shown.lamp), lampImage(lamp));
    QCOMPARE(shown.label->text(), QStringLiteral("Auto-save"));
    QCOMPARE(shown.label->styleSheet(), style);
    QCOMPARE(shown.lamp->toolTip(), toolTip);
    QCOMPARE(shown.label->toolTip(), toolTip);
    // None of the statuses in this table may blink.
    QVERIFY(blinkTimers(&shown.bar).isEmpty());
}

// Status 1 lasts only while the writer runs, so it is looked at from the announcement itself;
// the blink ticks are delivered by hand there, as the running timer would deliver them.
void TestMyStatusBar::lampBlinksWhileASaveRuns()
{
    Bar shown;
    openDocument();
    const QString file = service()->getPath(AutoSaveService::AutoSaveFile);

    bool seenSaving = false;
    QList<QImage> phases;
    // A value the handler must overwrite, so the comparison below fails if it never ran.
    QString style = QStringLiteral("unset");
    QString toolTip;
    QList<int> timersWhileSaving;
    // Qt calls slots in the order they were connected. The bar exists already, so it has handled
    // the announcement by the time this handler reads it.
    connect(service(), &AutoSaveService::StatusChanged, this, [&] {
        if (service()->getStatus() != AutoSaveService::Saving)
            return;
        seenSaving = true;
        style = shown.label->styleSheet();
        toolTip = shown.lamp->toolTip();
        timersWhileSaving = blinkTimers(&shown.bar);
        phases.append(shownImage(shown.lamp));
        // The size check keeps first() from being called on an empty list. Three ticks after the
        // first picture give four phases.
        for (int tick = 0; tick < 3 && timersWhileSaving.size() == 1; ++tick) {
            QTimerEvent event(timersWhileSaving.first());
            QCoreApplication::sendEvent(&shown.bar, &event);
            phases.append(shownImage(shown.lamp));
        }
    });
    writeAutoSave();
    // The handler refers to local variables, while its context object lives on after this
    // function. It has to be disconnected before they go out of scope.
    disconnect(service(), &AutoSaveService::StatusChanged, this, nullptr);

    QVERIFY(seenSaving);
    QCOMPARE(timersWhileSaving.size(), 1);
    QCOMPARE(style, QString());
    QCOMPARE(toolTip, file);
    const QImage green = lampImage(QStringLiteral("green"));
    const QImage white = lampImage(QStringLiteral("white"));
    // The lamp starts green and changes with each tick, so the third tick leaves it white.
    QCOMPARE(phases, (QList<QImage>{green, white, green, white}));

    // Saved: the timer is gone and the lamp stays green.
    QCOMPARE(service()->getStatus(), AutoSaveService::Saved);
    QVERIFY(blinkTimers(&shown.bar).isEmpty());
    QCOMPARE(shownImage(shown.lamp), green);

    // A tick of a timer that is not the blink timer changes nothing.
    QTimerEvent stray(timersWhileSaving.first());
    // The id belonged to the blink timer, which has stopped, so a late tick must not turn the lamp
    // white.
    QCoreApplication::sendEvent(&shown.bar, &stray);
    QCOMPARE(shownImage(shown.lamp), green);
}

void TestMyStatusBar::statusFourWithoutErrorsShowsOnlyThePath()
{
    Bar shown;
    openDocument();
    writeAutoSave();
    service()->setErrorsForTests({writeError()});
    service()->checkStatus();
    QCOMPARE(service()->getStatus(), AutoSaveService::SavedWithErrors);
    const QString file = service()->getPath(AutoSaveService::AutoSaveFile);
    QCOMPARE(shown.lamp->toolTip(), file + QStringLiteral("\n1 error\nThe last auto-save failed: Project: Disk full"));

    service()->setErrorsForTests({});
    // The errors are emptied without a new status check, so the service still reports status 4.
    // Calling the slot directly makes the bar read that pair: the lamp stays orange and the error
    // lines go.
    shown.bar.onStatusChanged();
    QCOMPARE(shownImage(shown.lamp), lampImage(QStringLiteral("orange")));
    QCOMPARE(shown.lamp->toolTip(), file);
    QCOMPARE(shown.label->toolTip(), file);
}

void TestMyStatusBar::failedWriteIsNeverShownAsSaved_data()
{
    QTest::addColumn<bool>("earlierWrite");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QString>("firstLine");

    const QString file = service()->getPath(AutoSaveService::AutoSaveFile);
    // The rows differ in whether a good file exists before the failing write. Without one the
    // status is NoFile, with one it is SavedWithErrors.
    QTest::newRow("first write fails") << false << int(AutoSaveService::NoFile) << "red"
                                       << "Auto-save file does not exist";
    QTest::newRow("earlier copy kept") << true << int(AutoSaveService::SavedWithErrors) << "orange"
                                       << file + "\n1 error";
}

// A write whose archive does not read back (an image above the reader's cap) leaves the
// lamp off green from the moment it finishes, and the tool tip names the entry at fault.
void TestMyStatusBar::failedWriteIsNeverShownAsSaved()
{
    QFETCH(bool, earlierWrite);
    QFETCH(int, status);
    QFETCH(QString, lamp);
    QFETCH(QString, firstLine);

    Bar shown;
    openDocument();
    PlaceModel *places = m_document->getPlaceModel();
    FloorPlan *plan = places->insertFloorPlan(places->insertSubLocation(places->insertLocation()), false);
    plan->setUrl(QStringLiteral("/media/floorplans/ground.png"));
    // 8192 bytes, filled as 2048 random 32-bit words, are twice the cap of 4096 set below. The
    // fixed seed gives the same bytes on each run, and random data hardly compresses.
    QByteArray picture(8 * 1024, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(picture.data()), picture.size() / 4);
    plan->setImageData(picture);
    if (earlierWrite)
        writeAutoSave();

    QList<int> statuses;
    // Connected after the earlier write, so the list holds only what the failing write announces.
    connect(service(), &AutoSaveService::StatusChanged, this, [&] { statuses.append(service()->getStatus()); });
    // The limits are static and would outlast this test, so they are set again right after the
    // write. A failed check inside writeAutoSave() leaves only that helper, so the second call
    // still runs.
    FileConnector::setSizeLimitsForTests(0, 4 * 1024);
    writeAutoSave();
    FileConnector::setSizeLimitsForTests(0, 0);
    disconnect(service(), &AutoSaveService::StatusChanged, this, nullptr);

    // Exactly two announcements are allowed. A Saved between them would be a third entry, and a
    // moment of green.
    QCOMPARE(statuses, (QList<int>{AutoSaveService::Saving, status}));
    // A failed write must neither leave its own file behind nor take the earlier good one away.
    QCOMPARE(QFile::exists(service()->getPath(AutoSaveService::AutoSaveFile)), earlierWrite);
    QCOMPARE(shownImage(shown.lamp), lampImage(lamp));
    const QString cause = QStringLiteral("The last auto-save failed: Project: entry "
                                         "'uploads/floorplan/image/ground.png' missing or of the wrong size in "
                                         "auto-save.ktv");
    QCOMPARE(shown.lamp->toolTip(), firstLine + QLatin1Char('\n') + cause);
    QCOMPARE(shown.label->toolTip(), shown.lamp->toolTip());

    // The periodic check keeps it there.
    service()->checkStatus();
    QCOMPARE(int(service()->getStatus()), status);
}

void TestMyStatusBar::startShowsTheGroup_data()
{
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("cancellable") << true;
    QTest::newRow("not cancellable") << false;
}

void TestMyStatusBar::startShowsTheGroup()
{
    QFETCH(bool, cancellable);
    Bar shown;
    // No group exists before an operation starts; onStartProgress() has to create it.
    QVERIFY(!shown.group());
    shown.bar.onStartProgress(QStringLiteral("Collecting neighbors"), 37, cancellable);

    QVERIFY(shown.group());
    QVERIFY(shown.group()->isVisible());
    QCOMPARE(shown.caption()->text(), QStringLiteral("Collecting neighbors"));
    QCOMPARE(shown.progress()->minimum(), 0);
    QCOMPARE(shown.progress()->maximum(), 37);
    QCOMPARE(shown.progress()->value(), 0);
    QVERIFY(shown.progress()->isTextVisible());
    QVERIFY(shown.progress()->minimumWidth() >= 400);
    // Checked in both rows: the button exists even when the operation cannot be cancelled, and is
    // only hidden then.
    QCOMPARE(shown.cancel()->text(), QStringLiteral("Cancel"));
    QCOMPARE(shown.cancel()->isVisible(), cancellable);
    // The group sits left of the auto-save display, which keeps its place at the right end.
    QVERIFY(shown.group()->geometry().right() < shown.lamp->parentWidget()->geometry().left());
}

void TestMyStatusBar::cancelEmitsOncePerPressAndKeepsTheGroup()
{
    Bar shown;
    QSignalSpy cancelled(&shown.bar, &MyStatusBar::CancelProgress);
    shown.bar.onStartProgress(QStringLiteral("Calculating"), 10, true);
    QWidget *group = shown.group();
    // The second press proves that the first neither disabled the button nor ended the operation;
    // only onFinishProgress() removes the group.
    for (int press = 1; press <= 2; ++press) {
        QTest::mouseClick(shown.cancel(), Qt::LeftButton);
        QCOMPARE(cancelled.count(), press);
        // Carries out pending deleteLater() calls, so a group marked for deletion by the press
        // would be gone before the comparison.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(shown.group(), group);
        QVERIFY(group->isVisible());
    }
    shown.bar.onFinishProgress();
    QVERIFY(!shown.group());
    // Finishing must not count as another cancel.
    QCOMPARE(cancelled.count(), 2);
}

void TestMyStatusBar::valueUpdateWithAnEmptyFormatKeepsTheFormat()
{
    Bar shown;
    shown.bar.onStartProgress(QStringLiteral("Reading"), 10, false);
    // QProgressBar replaces %v with the value and %m with the maximum, so 3 with a maximum of 10
    // reads "3 of 10 anchors".
    shown.bar.onValueProgress(QStringLiteral("%v of %m anchors"), 3);
    QCOMPARE(shown.progress()->text(), QStringLiteral("3 of 10 anchors"));
    shown.bar.onValueProgress(QString(), 5);
    QCOMPARE(shown.progress()->value(), 5);
    QCOMPARE(shown.progress()->format(), QStringLiteral("%v of %m anchors"));
    QCOMPARE(shown.progress()->text(), QStringLiteral("5 of 10 anchors"));
}

void TestMyStatusBar::secondStartReplacesTheGroup()
{
    Bar shown;
    shown.bar.onStartProgress(QStringLiteral("First"), 10, true);
    // QPointer turns null when its widget is destroyed, which tells a deleted group from one that
    // is merely hidden.
    QPointer<QWidget> first = shown.group();
    shown.bar.onStartProgress(QStringLiteral("Second"), 20, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(first.isNull());
    QCOMPARE(shown.bar.findChildren<QProgressBar *>().size(), 1);
    QCOMPARE(shown.caption()->text(), QStringLiteral("Second"));
    QCOMPARE(shown.progress()->maximum(), 20);
    QVERIFY(!shown.cancel()->isVisible());
    // The update has to reach the new group and not the one it replaced.
    shown.bar.onValueProgress(QString(), 7);
    QCOMPARE(shown.progress()->value(), 7);

    QPointer<QWidget> second = shown.group();
    shown.bar.onFinishProgress();
    // The group must be out of reach as soon as the operation finishes, before the deferred
    // deletion below destroys it.
    QVERIFY(!shown.group());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(second.isNull());
}

void TestMyStatusBar::updatesWithoutAGroupDoNothing()
{
    Bar shown;
    // The number of child widgets is the reference: a stray update must neither create one nor
    // leave one behind.
    const int children = shown.bar.findChildren<QWidget *>().size();
    shown.bar.onValueProgress(QStringLiteral("%v"), 4);
    shown.bar.onFinishProgress();
    QCOMPARE(shown.bar.findChildren<QWidget *>().size(), children);

    // The same after a finished operation: its deleted group is not touched again.
    shown.bar.onStartProgress(QStringLiteral("Done soon"), 5, true);
    shown.bar.onFinishProgress();
    // Makes sure that the group is really destroyed, so the calls below would touch freed memory
    // if the bar still used it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shown.bar.onValueProgress(QStringLiteral("%v"), 4);
    shown.bar.onFinishProgress();
    QVERIFY(!shown.group());
    QCOMPARE(shown.bar.findChildren<QWidget *>().size(), children);
}

// A caller whose cancel slot ends the operation at once finishes from within the click of
// the Cancel button, which must outlive its own click.
void TestMyStatusBar::finishFromTheCancelPressIsSafe()
{
    Bar shown;
    // Both ends are the same bar, so the slot runs directly inside the mouse click, while the
    // button is still handling its release.
    connect(&shown.bar, &MyStatusBar::CancelProgress, &shown.bar, &MyStatusBar::onFinishProgress);
    shown.bar.onStartProgress(QStringLiteral("Calculating"), 10, true);
    QTest::mouseClick(shown.cancel(), Qt::LeftButton);
    QVERIFY(!shown.group());
    // Once the click is over, the deferred deletion can run, and nothing of the group may remain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(shown.bar.findChildren<QProgressBar *>().isEmpty());
}

void TestMyStatusBar::mainWindowCarriesTheStatusBar()
{
    MainWindow window;
    MyStatusBar *bar = window.getStatusBar();
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), QStringLiteral("status_bar"));
    // QMainWindow::statusBar() creates a plain bar when none was set. Getting the same object from
    // both calls proves that this one was installed.
    QCOMPARE(window.statusBar(), bar);
    QVERIFY(!bar->isSizeGripEnabled());
    QCOMPARE(bar->maximumHeight(), 24);
    QVERIFY(bar->findChild<QLabel *>(QStringLiteral("label_autosave_lamp")));
}

MORVANDE_TEST_MAIN(TestMyStatusBar)
#include "tst_mystatusbar.moc"
