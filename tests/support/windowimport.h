#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Document;
class MainWindow;
class QProgressBar;

// The anchors panel's "Import CSV" as a person runs it in the main window: the window shown at
// 1366 x 768 with the project current, an area current on the plan, the anchors and nodes docks
// where the default layout puts them and the log dock open below them. The wizard's rows come
// from the caller; the forecast is answered Continue and the import report OK through the
// prompt service.
//
//     WindowImport app(DocumentBuilder::build(), QStringLiteral("Hall"));
//     const WindowImport::Run run = app.importRows(WindowImport::anchorRows(10000), 0);
//     QVERIFY(run.reported);
class WindowImport
{
public:
    using Row = QHash<QString, QVariant>;

    // Takes the document; areaName names the area to show.
    WindowImport(std::unique_ptr<Document> document, const QString &areaName);
    ~WindowImport();

    MainWindow &window() { return *m_window; }
    Document *document() const { return m_document; }
    // The debug log and its file, as "View", "Debug log" and "-log" turn them on.
    void setDebugLog(bool on);
    // Closes the project in the window, as the application does; returns the nanoseconds it
    // took.
    qint64 closeProject();

    // What one import took, in nanoseconds from the panel's command.
    struct Run
    {
        bool reported = false; // the import report was shown
        qint64 startNs = -1;   // the job's first row began (its Start)
        qint64 finishNs = -1;  // the job's last row ended (its Finish)
        qint64 finishMarkNs = -1; // the same, read from PostedEventWaits::nowNs()
        qint64 reportNs = -1;  // the import report was asked
        qint64 reportMarkNs = -1; // its answer, OK, read from PostedEventWaits::nowNs()
        qint64 summaryAnsweredNs = -1; // the report's event loop answered (it would paint)
        qint64 returnedNs = -1;  // the command returned
        qint64 answeredNs = -1;  // the event loop answered once the command had returned
        // Rows begun at each tenth of the rows, from the job's thread: timeNs[k] when the
        // (k * rows / 10)-th row began.
        QList<qint64> tenthsNs;
        int added = 0;
    };
    // Runs the anchors panel's command on rows. pauseMs < 0 keeps the pause of the job the panel
    // makes; otherwise the panel gets a real anchor job with that pause. whileRunning, when
    // given, is called on this thread at every step of the job (the bar's value, the rows) after
    // the bar took it, through a blocking queued connection from the job.
    Run importRows(const QList<Row> &rows, int pauseMs = -1,
                   const std::function<void(QProgressBar *bar, int done, int total)> &whileRunning = {});

    // Makes the panels' CSV wizard answer with these rows from "/data/anchors.csv", until
    // CsvImportRun::setWizardFactory({}).
    static void answerWizardWith(const QList<Row> &rows);

    // New anchors' rows: each its own name and MAC, a type, and a place in spread (in mm,
    // y up), 100 across and 80 down; the default spread lies on the demo's "Ground floor".
    static QList<Row> anchorRows(int count, const QRect &spread = QRect(1000, 1000, 40000, 24000));

private:
    std::unique_ptr<MainWindow> m_window;
    Document *m_document = nullptr;
};
