#pragma once

#include "autoschedule/autoschedulereport.h"
#include "autoschedule/iautoschedulemodule.h"

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

class IProperties;
class TDOASchedule;

// Verifies the schedule selected at preparation against seven rules and shows the findings
// in the verification report. The project is never changed.
//
//   1. item properties: anchors, associations, dimension, length, use count, margin;
//   2. anchors outside every 1D and 2D coverage segment;
//   3. coverage segments with too few anchors;
//   4. anchors no connector uses;
//   5. connectors joining the same two anchors;
//   6. breaks in the sequence of slot codes (2n for nA, 2n + 1 for nB);
//   7. connectors sharing a slot while their anchors stand too close (the module's radius).
//
// A run first takes, in one call on the GUI thread, what the rules read beyond the tables
// loaded at preparation: a copy of the schedule, every anchor of the project, which anchors
// have a radio node, and the connector-length limits. The rules then work on those copies on
// the module thread; the findings point into them. showResult() builds the report from the
// findings on the GUI thread, showing the project's own anchors where they still exist.
//
// Progress: Started(7n + 3a + 2c) for n connectors, a anchors and c coverage layers; each
// rule emits its title as the topic and a step per item it goes through. Rules 2 and 3 take
// no steps without coverage layers.
class AutoScheduleVerifyModule : public IAutoScheduleModule
{
    Q_OBJECT
public:
    // One rule's findings.
    struct Result
    {
        // The rule's title: the topic while it runs and the heading of its report table.
        QString title;
        AutoScheduleReport::TableType type = AutoScheduleReport::ScheduleTable;
        QList<AutoScheduleReport::ReportBlock> blocks;
    };

    // The most codes a gap text of rule 6 lists before ", …".
    static constexpr int MaxListedCodes = 64;

    explicit AutoScheduleVerifyModule(QObject *parent = nullptr);
    ~AutoScheduleVerifyModule() override;

    // Takes the selected schedule's areas, their coverage and anchors, and publishes the label.
    void preparation() override;
    // Opens the report (unless the run was stopped); always true.
    bool showResult(QWidget *parent) override;
    QString getStartText() const override;
    bool isAutoStart() const override;
    bool hasAdjustments() const override;
    bool hasVariables() const override;
    QString makeLabel() const override;

    // The seven results in rule order; filled by the last run.
    const QList<Result> &getResults() const { return m_results; }

    // "3B" for code 7, "0A" for code 0: the slot number (the code halved, rounded down) and
    // the section.
    static QString slotCodeLabel(qint64 code);
    // The plan distance between the anchors in mm, truncated; 0 when either is null.
    int calcLength(const Anchor *a, const Anchor *b) const;
    // The circle of a 0D layer: its first point and its radius, in mm (0 when absent).
    static Circle readCoverageCircle(const IProperties *layer);

protected:
    void run() override;

    // The rules, on the module thread. Each emits its title as the topic, appends its
    // findings to the result (rule 7 replaces them) and returns whether a stop was requested.
    bool checkStandardRules_1(Result &result);
    bool checkCoverageSegments_2(Result &result);
    bool checkCoverageAnchors_3(Result &result);
    bool checkAnchorsByConnectors_4(Result &result);
    bool checkDuplicateInSchedule_5(Result &result);
    bool checkBreakInSlotNumbering_6(Result &result);
    bool checkDuplicateSlotNumbers_7(Result &result);

private:
    // One connector as the rules read it, taken from the run's copy once. The anchor uids
    // are ids: equal texts have equal ids, and the uid of the anchor at position k of the
    // run's anchor table has the id k.
    struct Connector
    {
        int source = 0;
        int destination = 0;
        int dimension = 0;
        int margin = 0; // mm
        int slotNumber = 0;
        QChar section;
    };

    // What a run reads, taken on the GUI thread at its start.
    struct RunData
    {
        // A copy of the verified schedule (empty without one).
        std::unique_ptr<TDOASchedule> schedule;
        // The anchor table in its own order, as copies without links to other items.
        QVector<Anchor> anchors;
        // Per anchor of the table: whether the project's anchor has a radio node.
        QVector<bool> associated;
        // The coverage layers loaded at preparation.
        QList<CoverageLayer> layers;
        // Every anchor of the project, deleted ones included (rule 7).
        QList<Anchor> projectAnchors;
        int maxLength1D = 0; // mm
        int maxLength2D = 0; // mm
        bool fromFile = true;
        QString label;

        // Read from the copies on the module thread.
        QVector<Connector> connectors;
        // The number of uid ids, and the id of the empty uid (-1 when no connector has it).
        int uidCount = 0;
        int emptyUid = -1;
    };

    void takeRunData();
    void readConnectors();
    // The position in the run's anchor table of the anchor a connector end names; -1 when
    // the table has none or the uid is empty.
    int anchorOf(int uid) const;
    // The anchors of the findings, replaced by the project's own where it still holds them
    // (their radio nodes give the report its MAC column). GUI thread.
    QList<AutoScheduleReport::ReportBlock> liveAnchors(const QList<AutoScheduleReport::ReportBlock> &blocks) const;

    QList<Result> m_results;
    RunData m_run;
};
