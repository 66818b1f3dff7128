#pragma once

#include "autoschedule/circle.h"
#include "common/runningjobs.h"
#include "document/anchor.h"
#include "document/coveragelayer.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

class Document;
class QPolygon;
class QWidget;
class TDOASchedule;

// Common base of the automatic-scheduling modules (generate, renumber, verify). A module is
// a thread that one progress dialog hosts: the dialog calls preparation() once, starts the
// thread with startRun() one or more times, and ends with completion().
//
// Threads. preparation(), completion(), showResult() and every operation that reads the
// document (the load*/take* helpers, calcSlots, calcMaxNumber, the label rows, makeLabel)
// run on the GUI thread. run() never touches a model itself: it takes copies of what it
// reads and makes every change through runOnGuiThread(), a blocking queued call, so the
// models announce changes from the GUI thread and views never see half-written items. The
// stop flag is the only field another thread writes during a run.
//
// Whoever waits for a run to end must serve the GUI thread's events meanwhile (the run's
// blocking calls need them): use waitForFinished() or stopAndWait(), never QThread::wait().
// A module is a job of the open project (RunningJobs) for its whole life: closing the project
// or the program stops its run at the step at hand.
//
// A schedule a run makes (a generated one, a copy to renumber) is provisional until the user
// keeps it with Save: the auto-save leaves it out, so that a run interrupted, or one the user
// never kept, is not recovered as if it had been.
//
// Run protocol of every module's run():
//   1. beginRun(maximum): Started(maximum), step counter 0, LabelChanged(makeLabel());
//   2. unless isStopped(): the work, with TopicChanged per step and StepPassed progress;
//   3. endRun(counted): Finished(); for counted runs (generate, renumber) the run count
//      grows unless the run was stopped, then LabelChanged and NumberChanged with the
//      result schedule's largest slot number (only when there is a result schedule).
//
// Texts are translated in the context "IAutoScheduleModule"; subclasses use
// IAutoScheduleModule::tr for theirs.
class IAutoScheduleModule : public QThread
{
    Q_OBJECT
public:
    // (area name, site name) pairs of the areas a run concerns, for the label.
    using AreaList = QList<QPair<QString, QString>>;

    static constexpr int DefaultRadius = 70; // metres
    // Long runs publish their progress in about this many steps (see passStep).
    static constexpr int ProgressResolution = 200;

    // The launcher passes itself as parent.
    explicit IAutoScheduleModule(QObject *parent = nullptr);
    // Stops a run still going and waits for it (serving events). Subclasses whose run uses
    // their own members call stopAndWait() in their destructor.
    ~IAutoScheduleModule() override;

    // What the dialog calls, on the GUI thread.

    // Records the current document and its selected schedule as the source schedule.
    // Modules override it to load their data and publish the first label.
    virtual void preparation();
    // The dialog was saved (true) or cancelled (false). Nothing in the base.
    virtual void completion(bool accepted);
    // Shows the run's result window; false when nothing was shown (the base).
    virtual bool showResult(QWidget *parent);
    virtual QString getTitle() const;
    // Caption of the Start button; empty hides it.
    virtual QString getStartText() const;
    // Whether the dialog starts the run as soon as it is shown.
    virtual bool isAutoStart() const;
    // Whether the dialog shows its slot adjustments (radius and "Calculate slots").
    virtual bool hasAdjustments() const;
    // Whether the dialog shows the connector-length fields.
    virtual bool hasVariables() const;

    // Run control.

    // Clears the stop flag, then starts the thread. Always start a run this way, not with
    // QThread::start(): a stop() that comes right after it is kept.
    void startRun(QThread::Priority priority = InheritPriority);
    // Asks the run to stop; safe from any thread.
    void stop();
    bool isStopped() const;
    // Returns once the run has ended, serving the calling thread's events meanwhile. Call
    // it from the GUI thread only; it returns at once when no run is going.
    void waitForFinished();
    void stopAndWait();

    // The minimum radius in metres that the next run uses (the dialog sets it before each
    // start).
    int getRadius() const { return m_radius; }
    void setRadius(int radiusM) { m_radius = radiusM; }
    // Runs that ended without a stop request (counted by the generate and renumber modules).
    int getRunCount() const { return m_runCount.load(std::memory_order_acquire); }
    // The schedule that was selected at preparation, and the one the runs write (null
    // until there is one). Neither is owned.
    TDOASchedule *getSourceSchedule() const { return m_sourceSchedule; }
    TDOASchedule *getResultSchedule() const { return m_resultSchedule; }
    // The document the module works on: the current one at preparation, or the current
    // one before it. Null when none is, or once it was destroyed.
    Document *getDocument() const;

    // Loading, on the GUI thread. The module keeps copies of what it loads, so a run can
    // read them on its own thread.

    // The areas of the current place: a site's areas, an area (also for a current floor
    // plan). Appends (area name, site name; empty for an area without site) to areas.
    QSet<QString> loadCurrentAreas(AreaList &areas) const;
    // The areas that the anchors at the schedule's connector ends lie in. Clears areas,
    // then fills it: an unknown area as ("Unknown", "?"), one without site with site "?".
    // Ends whose anchor the nodes model does not hold are skipped. Null schedule: nothing.
    QSet<QString> takeScheduleAreas(AreaList &areas, TDOASchedule *schedule) const;
    // Appends copies of the coverage layers of the areas (exclusions left out, deleted ones
    // kept) to the layer lists, and by "type" to the 0D, 1D and 2D lists. Call it once.
    void loadCoverage(const QSet<QString> &areas);
    // Replaces the anchor table with copies of the anchors not flagged deleted whose area
    // is one of areas or empty. The schedule takes no part.
    void loadAnchors(const QSet<QString> &areas, TDOASchedule *schedule);

    const AreaList &getAreas() const { return m_areas; }
    void setAreas(const AreaList &areas) { m_areas = areas; }
    const QList<CoverageLayer> &getLayers() const { return m_layers; }
    const QList<CoverageLayer> &getLayers0D() const { return m_layers0D; }
    const QList<CoverageLayer> &getLayers1D() const { return m_layers1D; }
    const QList<CoverageLayer> &getLayers2D() const { return m_layers2D; }
    // The anchors a run may use, by uid.
    const QHash<QString, Anchor> &getAnchors() const { return m_anchors; }

    // Geometry, on any thread.

    // Whether the anchor's "loc_x"/"loc_y" (integers, 0 when absent) lies in one of the
    // polygons under the odd-even rule.
    bool isAnchorInPolygons(const Anchor *anchor, const QList<QPolygon> &polygons) const;
    // The number of points within the circle (on it counts), but at most n: the count
    // stops at n, so n <= 1 tells whether any point is inside.
    int hasCirclePoints(const Circle &circle, const QList<QPoint> &points, int n) const;
    // The same for points inside the polygon under the odd-even rule.
    int hasPolygonPoints(const QPolygon &polygon, const QList<QPoint> &points, int n) const;

    // Schedule figures, on the GUI thread for a schedule of the model.

    // The numbers of connectors of dimension 0, 1 and 2 (others are not counted).
    QList<int> calcSlots(TDOASchedule *schedule) const;
    // The largest slot number, 0 for an empty or null schedule.
    int calcMaxNumber(TDOASchedule *schedule) const;

    // The label the dialog shows, as HTML. Called on the GUI thread.
    virtual QString makeLabel() const;
    // "<table>", each row on a line of its own ("\n\t<tr>" cells "</tr>"), "\n</table>\n".
    virtual QString makeTable(const QList<QStringList> &rows) const;
    // "<td/>" for an empty text; else "<td>" text "</td>", with the attribute
    // ` style = "padding-left: Nem;"` when indent N is above 0.
    virtual QString makeCell(const QString &text, int indent) const;
    // The text, in "<b>" "</b>" when bold.
    virtual QString makePart(const QString &text, bool bold) const;
    virtual QString makePart(int value, bool bold) const;

    // Label rows: a title cell and an indented value cell, the value in bold ("-" when
    // there is nothing to show).
    QStringList getLabelSchedule(TDOASchedule *schedule) const;
    QStringList getLabelSite() const;
    QStringList getLabelAreas() const;
    QStringList getLabelCoverage() const;
    QStringList getLabelAnchors() const;
    QStringList getLabelConnectors(TDOASchedule *schedule) const;
    QStringList getLabelMaxNumber(TDOASchedule *schedule) const;

signals:
    void Started(int maximum);
    void LabelChanged(const QString &html);
    void TopicChanged(const QString &text);
    void StepPassed(int value);
    void NumberChanged(int number);
    void Finished();

protected:
    // Runs work on the GUI thread and returns when it is done (directly when called there).
    void runOnGuiThread(const std::function<void()> &work);
    // The schedule when the document's TDOA model still holds it, else null. GUI thread.
    TDOASchedule *findLive(TDOASchedule *schedule) const;
    // makeLabel() computed on the GUI thread.
    QString takeLabel();

    // Steps 1 and 3 of the run protocol (see above). The second form publishes a label the
    // run already made on the GUI thread, saving a call there.
    void beginRun(int maximum);
    void beginRun(int maximum, const QString &label);
    void endRun(bool counted);

    // Renumbers the result schedule with the module's radius (ScheduleRenumberer): reads the
    // tables on the GUI thread, colours on the calling (module) thread, reporting the share
    // coloured as a percentage (0 to 100) to progress, then writes the slots and announces
    // every item of the result schedule through TDOAModel::updateScheduleItem on the GUI
    // thread. A stop request ends the colouring at the step at hand and writes nothing: the
    // schedule keeps its slots. Without a result schedule (or once the model no longer holds
    // it) nothing happens. Items the user removed meanwhile are not written.
    void renumberResultSchedule(const std::function<void(int percent)> &progress);

    // Emits TopicChanged(topic), then up to count StepPassed steps 5 ms apart, ending early
    // on a stop request. Returns whether the run was stopped.
    bool imitation(int count, const QString &topic);
    // The step counter (reset by beginRun). passStep() increments it, setStep() sets it;
    // both publish it with StepPassed, though in a run of more than ProgressResolution
    // steps only once it has moved on by a ProgressResolution-th of the maximum since it
    // was last published: the dialog's bar shows whole percents, and a queued signal per
    // step would cost a long run more than its work (every one wakes the GUI thread).
    // endRun() publishes a step left unpublished.
    // Module thread.
    int getStep() const { return m_step; }
    void passStep();
    void setStep(int value);

    // The label of a module that works on one schedule: schedule, site and areas; then
    // coverage, anchors, connectors and the schedule's largest slot number. GUI thread.
    QString makeScheduleLabel(TDOASchedule *schedule) const;

    void setSourceSchedule(TDOASchedule *schedule) { m_sourceSchedule = schedule; }
    void setResultSchedule(TDOASchedule *schedule) { m_resultSchedule = schedule; }
    // Inserts a schedule the run made into the document's TDOA model as the result schedule,
    // provisional, and selects it. GUI thread.
    void insertResultSchedule(TDOASchedule *schedule);
    // The user keeps the result schedule: it is no longer provisional, and the auto-save
    // writes it. GUI thread.
    void keepResultSchedule();

private:
    // Publishes the step counter when it has moved on far enough (see passStep).
    void publishStep();

    std::atomic<bool> m_stop{false};
    int m_step = 0;
    int m_publishedStep = 0;
    int m_stepQuantum = 1;
    bool m_stepPending = false;
    int m_radius = DefaultRadius;
    std::atomic<int> m_runCount{0};
    AreaList m_areas;
    QList<CoverageLayer> m_layers;
    QList<CoverageLayer> m_layers0D;
    QList<CoverageLayer> m_layers1D;
    QList<CoverageLayer> m_layers2D;
    QHash<QString, Anchor> m_anchors;
    TDOASchedule *m_resultSchedule = nullptr;
    TDOASchedule *m_sourceSchedule = nullptr;
    QPointer<Document> m_document;
    bool m_prepared = false;
    RunningJobs::Registration m_running;
};
