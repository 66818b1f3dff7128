/*
 * Renumbers the slots of the source schedule, either in place or in a copy, depending on the flag
 * given at construction. In place, preparation() makes the source the result as well; otherwise
 * the first run that is not stopped at its start clones it on the GUI thread. The renumbering
 * itself works on the result schedule in both cases.
 */
#include "autoschedule/autoschedulerenumbermodule.h"

#include "document/document.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"

AutoScheduleRenumberModule::AutoScheduleRenumberModule(QObject *parent, bool clone)
    : IAutoScheduleModule(parent)
    , m_clone(clone)
{
}

AutoScheduleRenumberModule::~AutoScheduleRenumberModule()
{
    // Ends the thread before this class's part, with the flag that run() reads, is destroyed.
    stopAndWait();
}

void AutoScheduleRenumberModule::preparation()
{
    IAutoScheduleModule::preparation();
    AreaList areas;
    // The areas come from the schedule's own connectors, not from the current place.
    const QSet<QString> areaUids = takeScheduleAreas(areas, getSourceSchedule());
    setAreas(areas);
    loadCoverage(areaUids);
    loadAnchors(areaUids, getSourceSchedule());
    emit LabelChanged(makeLabel());
    if (!m_clone)
        setResultSchedule(getSourceSchedule());
}

void AutoScheduleRenumberModule::completion(bool accepted)
{
    if (accepted)
        keepResultSchedule();
    // When the result is the source there is no copy to discard, so a rejection leaves the
    // schedule as the run left it.
    if (accepted || getResultSchedule() == getSourceSchedule())
        return;
    Document *document = getDocument();
    if (!document)
        return;
    TDOAModel *model = document->getTDOAModel();
    if (TDOASchedule *source = findLive(getSourceSchedule()))
        model->selectSchedule(source);
    if (TDOASchedule *copy = findLive(getResultSchedule())) {
        model->removeSchedule(copy);
        model->deleteSchedule(copy);
    }
    setResultSchedule(nullptr);
}

QString AutoScheduleRenumberModule::makeLabel() const
{
    return makeScheduleLabel(findLive(getSourceSchedule()));
}

void AutoScheduleRenumberModule::run()
{
    beginRun(100);
    if (!isStopped()) {
        // The copy is made once; later runs find it as the result and renumber it again.
        if (m_clone && !getResultSchedule()) {
            runOnGuiThread([this] {
                Document *document = getDocument();
                TDOASchedule *source = findLive(getSourceSchedule());
                if (!document || !source)
                    return;
                insertResultSchedule(document->getTDOAModel()->cloneSchedule(source));
            });
        }
        renumbering();
    }
    endRun(true);
}

void AutoScheduleRenumberModule::renumbering()
{
    // Qualified so that the text is looked up in the base class's translation context.
    emit TopicChanged(IAutoScheduleModule::tr("Calculate slot numbers"));
    renumberResultSchedule([this](int percent) { emit StepPassed(percent); });
}
