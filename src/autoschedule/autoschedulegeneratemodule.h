#pragma once

#include "autoschedule/iautoschedulemodule.h"
#include "autoschedule/schedulegenerator.h"

// Drafts a schedule from the coverage of the current site or area under the progress
// dialog. The first run creates the schedule "Auto-schedule", inserts and selects it, adds
// one connector per draft connector of every 0D layer and then every 1D layer (slots 1A,
// 1B, 2A... continuing from the largest slot already there; pairs already joined are left
// out) and renumbers the whole schedule with the module's radius. Later runs only renumber
// it again. A stopped first run does not count: the next run adds to the same schedule.
// completion(false) removes the schedule and selects the source again; completion(true)
// keeps it.
//
// Progress of the first run: one step per 0D and 1D layer, then the renumbering's
// percentage on top of the steps done; later runs show the percentage alone.
class AutoScheduleGenerateModule : public IAutoScheduleModule
{
    Q_OBJECT
public:
    // The name of the schedule a first run creates (made unique by the model); never
    // translated.
    static const QString ScheduleName;
    // The progress steps the renumbering takes.
    static constexpr int RenumberingSteps = 100;

    explicit AutoScheduleGenerateModule(QObject *parent = nullptr);
    ~AutoScheduleGenerateModule() override;

    void preparation() override;
    void completion(bool accepted) override;
    // "Generate" until a run has counted, then empty.
    QString getStartText() const override;
    bool isAutoStart() const override;
    bool hasAdjustments() const override;
    bool hasVariables() const override;
    // Schedule, site and areas; then coverage, anchors and connectors.
    QString makeLabel() const override;

    // Adds the draft's connectors of the layer to the result schedule as items of the
    // dimension, leaving out the pairs the schedule already joins (either way round). GUI
    // thread; nothing without a result schedule.
    void appendConnectors(const CoverageLayer *layer, const ScheduleGenerator::Schedule &draft, int dimension);

    // Whether the current site or area has a 0D or 1D coverage layer (not an exclusion) to
    // generate connectors from. GUI thread.
    bool hasConnectorLayers() const;

protected:
    void run() override;

    // The steps of a run; each returns whether a stop was requested.
    bool handle0D();
    bool handle1D();
    // Does nothing: 2D layers yield no connectors.
    bool handle2D();
    bool renumbering();

private:
    // Drafts and appends every layer of one dimension, a step each.
    bool handleLayers(const QList<CoverageLayer> &layers, int dimension);
};
