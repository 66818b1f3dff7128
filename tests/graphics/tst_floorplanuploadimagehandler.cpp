/*
 * Drives the upload of a floor plan image from the file chooser to the filled plan, with scripted
 * answers in place of real dialogs. A test queues its answers in the order the prompts will
 * appear, calls the handler, then examines the recorded prompts, the returned path, the plan's
 * keys and the remembered folder. The handler and the settings are single instances shared by all
 * tests, so init resets the folder setting before each one. When an upload is cancelled or
 * refused, the handler returns an empty string and the plan keeps its number of keys.
 */
#include "app/vornsetting.h"
#include "common/jobwaitdialog.h"
#include "common/promptservice.h"
#include "document/floorplan.h"
#include "graphics/floorplanuploadimagehandler.h"
#include "support/planpicture.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Returns the full path, or an empty string if the file could not be opened or fully written. The
// file is closed on return, so the bytes are on disk before the handler reads them.
QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // write gives -1 on an error and a smaller count on a short write, so the one comparison
    // catches both.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void setImageDir(const QString &folder)
{
    VornSetting::getInstance()->insert("image_dir", folder);
}

QString imageDir()
{
    return VornSetting::getInstance()->getString("image_dir");
}

} // namespace

class TestFloorplanUploadImageHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void chooserOffersTheImageTypes();
    void cancelledChooserChangesNothing();
    void chooserStartsInTheLastFolder();
    void photographIsAttachedAtFullSize();
    void refusedFilesLeaveThePlanUntouched_data();
    void refusedFilesLeaveThePlanUntouched();
    void oversizedFileIsRefusedUnread();
    void longReadShowsAndCancels();
    void noPlanAsksNothing();

private:
    QString m_folder;
};

void TestFloorplanUploadImageHandler::init()
{
    // Runs before every test function and every data row. The folder carries the function's name,
    // which keeps the files of different tests apart.
    m_folder = TestEnvironment::makeTempDir(QStringLiteral("upload-%1").arg(QTest::currentTestFunction()));
    setImageDir(QString());
}

void TestFloorplanUploadImageHandler::chooserOffersTheImageTypes()
{
    ScriptedPrompts prompts;
    // An empty path is what a cancelled chooser returns, so the handler stops after this one
    // prompt.
    prompts.answerOpenFile(QString());
    QWidget parent;
    FloorPlan plan;
    FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, &parent);

    QCOMPARE(prompts.calls().size(), 1);
    const ScriptedPrompts::Call &chooser = prompts.calls().at(0);
    QCOMPARE(chooser.kind, ScriptedPrompts::Kind::OpenFile);
    QCOMPARE(chooser.parent, &parent);
    QCOMPARE(chooser.title, QStringLiteral("Open File"));
    QCOMPARE(chooser.filter, QStringLiteral("All images (*.png *.jpeg *.jpg *.jpe *.bmp *.dib *.gif);;"
                                            "JPEG image (*.jpeg *.jpg *.jpe);;PNG image (*.png);;"
                                            "BMP image (*.bmp *.dib);;GIF image (*.gif)"));
    // "All images" names every kind the others name, each once.
    const QStringList kinds = chooser.filter.split(QStringLiteral(";;"));
    QStringList every = PromptService::filterSuffixes(kinds.first());
    QStringList named;
    for (const QString &kind : kinds.mid(1))
        named += PromptService::filterSuffixes(kind);
    // Both sides are 7 here: png, jpeg, jpg, jpe, bmp, dib and gif. A suffix lost in the parsing
    // would make them differ.
    QCOMPARE(every.size(), kinds.first().count(QStringLiteral("*.")));
    // The two lists name the suffixes in different orders. Sorting keeps duplicates, so a suffix
    // named twice on one side alone would still show.
    std::sort(every.begin(), every.end());
    std::sort(named.begin(), named.end());
    QCOMPARE(every, named);
    // With no folder remembered it starts among the user's documents.
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    // The platform may report no documents folder at all, in which case the chooser starts in the
    // current directory.
    QCOMPARE(chooser.path, documents.isEmpty() ? QDir::currentPath() : documents.first());
}

void TestFloorplanUploadImageHandler::cancelledChooserChangesNothing()
{
    setImageDir(m_folder);
    ScriptedPrompts prompts;
    prompts.answerOpenFile(QString());
    // Created after setImageDir, so the test's own write to the setting is not counted.
    QSignalSpy settingChanged(VornSetting::getInstance(), &VornSetting::SettingChanged);
    FloorPlan plan;
    const int keys = plan.size();

    QCOMPARE(FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, nullptr), QString());
    QCOMPARE(prompts.calls().size(), 1);
    QCOMPARE(plan.size(), keys);
    QCOMPARE(imageDir(), m_folder);
    QVERIFY(settingChanged.isEmpty());
}

void TestFloorplanUploadImageHandler::chooserStartsInTheLastFolder()
{
    // Even a file that then fails is remembered by its folder.
    const QString sub = QDir(m_folder).filePath("plans");
    QDir().mkpath(sub);
    const QString empty = writeFile(sub, "x.png", QByteArray());
    ScriptedPrompts prompts;
    prompts.answerOpenFile(empty);
    // The empty file is refused with a message box, which needs its answer between those of the
    // two choosers.
    prompts.answerMessage(QMessageBox::Ok);
    prompts.answerOpenFile(QString());
    QSignalSpy settingChanged(VornSetting::getInstance(), &VornSetting::SettingChanged);
    FloorPlan plan;

    FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, nullptr);
    QCOMPARE(settingChanged.size(), 1);
    QCOMPARE(settingChanged.at(0).at(0).toString(), QStringLiteral("image_dir"));
    QCOMPARE(settingChanged.at(0).at(1).toString(), sub);

    FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, nullptr);
    // Call 0 is the first chooser, call 1 the message about the empty file and call 2 the second
    // chooser.
    QCOMPARE(prompts.calls().at(2).path, sub);
}

void TestFloorplanUploadImageHandler::photographIsAttachedAtFullSize()
{
    // One byte per pixel keeps the picture at 4000 x 3000 = 12,000,000 bytes in memory, and a
    // single colour compresses to a small PNG.
    QImage photo(4000, 3000, QImage::Format_Indexed8);
    photo.setColorTable({qRgb(20, 90, 160)});
    photo.fill(0);
    const QString path = QDir(m_folder).filePath("photo.png");
    QVERIFY(photo.save(path, "PNG"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    FloorPlan plan;
    QCOMPARE(FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, nullptr), path);

    QCOMPARE(prompts.calls().size(), 1);
    // The plan must hold the file's own bytes, so an image that was decoded and encoded again
    // would not pass.
    QCOMPARE(plan.value("image_data").toByteArray(), bytes);
    QCOMPARE(plan.getWidth(), 4000);
    QCOMPARE(plan.getHeight(), 3000);
    QCOMPARE(plan.getInt("size"), bytes.size());
    QCOMPARE(imageDir(), m_folder);
}

void TestFloorplanUploadImageHandler::refusedFilesLeaveThePlanUntouched_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written to name; none for a folder of that name
    QTest::addColumn<QString>("failure");  // the first line's words before the path
    QTest::addColumn<QString>("reason");   // the second line; empty: any text the system gives

    // QByteArray("") is empty but not null, which tells this row apart from the folder row, whose
    // bytes are null.
    QTest::newRow("empty file") << "x.png" << QByteArray("") << "Cannot load image" << "Error: file is empty";
    QTest::newRow("text named like a PNG")
        << "plan.png" << QByteArray("This is not a picture of anything.\n") << "Cannot load image" << QString();
    QTest::newRow("folder") << "folder.png" << QByteArray() << "Cannot open file" << QString();
}

void TestFloorplanUploadImageHandler::refusedFilesLeaveThePlanUntouched()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    QFETCH(QString, reason);

    QString path;
    // Tests for null and not for empty, since the empty file must still be written.
    if (bytes.isNull()) {
        path = QDir(m_folder).filePath(name);
        QVERIFY(QDir().mkpath(path));
    } else {
        path = writeFile(m_folder, name, bytes);
        QVERIFY(!path.isEmpty());
    }
    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    prompts.answerMessage(QMessageBox::Ok);
    FloorPlan plan;
    const int keys = plan.size();

    QCOMPARE(FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, nullptr), QString());
    QCOMPARE(plan.size(), keys);
    QVERIFY(!plan.contains("image_data"));
    // The folder is remembered before the file proves usable, so a refused file changes the
    // setting too. For the folder row it is the parent of the chosen path.
    QCOMPARE(imageDir(), m_folder);

    QCOMPARE(prompts.calls().size(), 2);
    const ScriptedPrompts::Call &box = prompts.calls().at(1);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Open File"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    const QStringList lines = box.text.split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), failure + QStringLiteral(": ") + path);
    // Where the wording comes from the system, the test asks only that some reason is given.
    if (reason.isEmpty())
        QVERIFY2(!lines.at(1).trimmed().isEmpty(), qPrintable(box.text));
    else
        QCOMPARE(lines.at(1), reason);
}

void TestFloorplanUploadImageHandler::oversizedFileIsRefusedUnread()
{
    // A sparse file: its size is there without its bytes.
    const QString path = QDir(m_folder).filePath("huge.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Begins with a real picture, so the refusal cannot come from unreadable content.
    QVERIFY(file.write(PlanPicture::png(QSize(4, 4), Qt::red)) > 0);
    // One byte over the limit is the smallest size that must be refused. Growing the file keeps
    // the picture at its start.
    QVERIFY(file.resize(FloorplanUploadImageHandler::MaxFileBytes + 1));
    file.close();

    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    prompts.answerMessage(QMessageBox::Ok);
    FloorPlan plan;
    const int keys = plan.size();
    QCOMPARE(FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, nullptr), QString());
    QCOMPARE(plan.size(), keys);
    QCOMPARE(prompts.calls().at(1).text,
             QStringLiteral("Cannot load image: ") + path + QStringLiteral("\nError: file is larger than 512 MB"));
    QFile::remove(path);
}

// A file that takes a while to read is read behind a window named like the chooser; its Cancel
// leaves the plan as it was, and asks nothing more.
void TestFloorplanUploadImageHandler::longReadShowsAndCancels()
{
    // A pipe: the read waits in its open until the other end is opened.
    const QString path = QDir(m_folder).filePath("pipe.png");
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    ScriptedPrompts prompts;
    prompts.answerOpenFile(path);
    QString title;
    QFile writeEnd(path);
    QTimer watch;
    // The handler does not return until the upload ends, so the test acts from a timer that fires
    // in the event loop of the waiting window.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *window = qobject_cast<JobWaitDialog *>(QApplication::activeModalWidget());
        // Ticks before the window appears do nothing, and a title already stored means that Cancel
        // was pressed on an earlier tick.
        if (!window || !title.isEmpty())
            return;
        title = window->windowTitle();
        // Cancel comes first, while the read is still held up. Releasing the pipe before it could
        // let the read finish and end in a different result.
        window->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        // Opening the write end releases the reader's open, and closing it gives the reader an end
        // of file, so the held read can finish.
        writeEnd.open(QIODevice::WriteOnly);
        writeEnd.close();
    });
    watch.start(10);
    FloorPlan plan;
    const int keys = plan.size();
    QCOMPARE(FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(&plan, nullptr), QString());
    // The title is stored only once the window has been found, so this also proves that it was
    // shown.
    QCOMPARE(title, QStringLiteral("Open File"));
    QCOMPARE(plan.size(), keys);
    QCOMPARE(prompts.calls().size(), 1);
    QFile::remove(path);
}

void TestFloorplanUploadImageHandler::noPlanAsksNothing()
{
    ScriptedPrompts prompts;
    // No answers are queued, because a null plan has to be turned away before the chooser opens.
    QCOMPARE(FloorplanUploadImageHandler::GetInstance()->handleUploadFloorplan(nullptr, nullptr), QString());
    QVERIFY(prompts.calls().isEmpty());
}

MORVANDE_TEST_MAIN(TestFloorplanUploadImageHandler)
#include "tst_floorplanuploadimagehandler.moc"
