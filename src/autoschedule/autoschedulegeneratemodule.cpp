/*
 * Drafts connectors from coverage layers on the module's thread and adds them to a schedule in the
 * document. For each layer the run fetches candidate anchors on the GUI thread, computes a draft
 * on its own thread, then goes back to the GUI thread to insert the items. The order of a first
 * run is fixed: create the schedule, append 0D layers, append 1D layers, renumber. Each step
 * returns whether a stop was requested, which ends the chain. The result schedule is looked up
 * through findLive before it is changed or removed, because it may have been deleted meanwhile.
 */
#include "autoschedule/autoschedulegeneratemodule.h"

#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <limits>

namespace {

// The uid keys are used both to read the pairs already joined and to write new items; if the two
// uses differed, appendConnectors would miss existing connectors and add them twice.
const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kDimension = QStringLiteral("dimension");
const QString kEdgeType = QStringLiteral("edge_type");
const QString kMargin = QStringLiteral("margin");

} // namespace

const QString AutoScheduleGenerateModule::ScheduleName = QStringLiteral("Auto-schedule");

AutoScheduleGenerateModule::AutoScheduleGenerateModule(QObject *parent)
    : IAutoScheduleModule(parent)
{
}

AutoScheduleGenerateModule::~AutoScheduleGenerateModule()
{
    // The thread executes this class's run(), so it has to end here, while this part of the object
    // still exists; waiting in the base destructor would be too late.
    stopAndWait();
}

void AutoScheduleGenerateModule::preparation()
{
    IAutoScheduleModule::preparation();
    AreaList areas;
    const QSet<QString> areaUids = loadCurrentAreas(areas);
    setAreas(areas);
    loadCoverage(areaUids);
    loadAnchors(areaUids, getResultSchedule());
    // Comes last because the label is built from the areas, coverage and anchors loaded above.
    emit LabelChanged(makeLabel());
}

bool AutoScheduleGenerateModule::hasConnectorLayers() const
{
    Document *document = getDocument();
    if (!document)
        return false;
    // The areas go into a local list, not into the module's own, so this can be asked before
    // preparation(), as the launcher does.
    AreaList areas;
    const QSet<QString> areaUids = loadCurrentAreas(areas);
    for (const CoverageLayer *layer : document->getCoverageModel()->getAllLayers()) {
        if (!areaUids.contains(layer->getAreaUID()) || layer->getExclusion())
            continue;
        if (layer->getType() == QLatin1String("0D") || layer->getType() == QLatin1String("1D"))
            return true;
    }
    return false;
}

void AutoScheduleGenerateModule::completion(bool accepted)
{
    if (accepted) {
        keepResultSchedule();
        return;
    }
    Document *document = getDocument();
    if (!document || !getResultSchedule())
        return;
    TDOAModel *model = document->getTDOAModel();
    // The source is selected before the result is removed, so that while the source still exists
    // the removal does not take away the selected schedule.
    model->selectSchedule(findLive(getSourceSchedule()));
    if (TDOASchedule *result = findLive(getResultSchedule())) {
        model->removeSchedule(result);
        model->deleteSchedule(result);
    }
    // With the result cleared, a repeated rejection returns at the check above.
    setResultSchedule(nullptr);
}

QString AutoScheduleGenerateModule::getStartText() const
{
    // An empty text makes the dialog hide its Start button. Once the run count reaches 1,
    // hasAdjustments() turns true as well, so the dialog offers the radius section in its place.
    return getRunCount() == 0 ? tr("Generate") : QString();
}

bool AutoScheduleGenerateModule::isAutoStart() const
{
    return true;
}

bool AutoScheduleGenerateModule::hasAdjustments() const
{
    return getRunCount() > 0;
}

bool AutoScheduleGenerateModule::hasVariables() const
{
    return false;
}

QString AutoScheduleGenerateModule::makeLabel() const
{
    TDOASchedule *result = findLive(getResultSchedule());
    return makeTable({getLabelSchedule(result), getLabelSite(), getLabelAreas(), {makeCell(QString(), 0)}})
        + makeTable({getLabelCoverage(), getLabelAnchors(), getLabelConnectors(result)});
}

void AutoScheduleGenerateModule::run()
{
    const bool firstRun = getRunCount() == 0;
    // With two 0D layers, three 1D layers and no 2D layer, the range of a first run is 5 + 100 =
    // 105.
    const int maximum = firstRun ? getLayers0D().size() + getLayers1D().size() + getLayers2D().size()
            + RenumberingSteps
                                 : RenumberingSteps;
    beginRun(maximum);
    if (!isStopped()) {
        runOnGuiThread([this] {
            // Once created, the schedule stays the result, even should someone delete it
            // meanwhile: the steps then find it gone and change nothing.
            if (!getDocument() || getResultSchedule())
                return;
            auto *schedule = new TDOASchedule;
            schedule->setName(ScheduleName);
            insertResultSchedule(schedule);
        });
        // A stop during 0D or 1D short-circuits the condition, so the slots stay as they were
        // appended. The run count is then still 0, and the next run goes through all layers again;
        // appendConnectors skips the pairs the stopped run has already added.
        if (!firstRun)
            renumbering();
        else if (!handle0D() && !handle1D())
            renumbering();
    }
    // The label now shows the areas and anchors that the schedule's connectors reach.
    runOnGuiThread([this] {
        TDOASchedule *result = findLive(getResultSchedule());
        AreaList areas;
        const QSet<QString> areaUids = takeScheduleAreas(areas, result);
        setAreas(areas);
        loadAnchors(areaUids, result);
    });
    // Reached on every path, after a stop too.
    endRun(true);
}

bool AutoScheduleGenerateModule::handle0D()
{
    emit TopicChanged(tr("0D zones"));
    return handleLayers(getLayers0D(), 0);
}

bool AutoScheduleGenerateModule::handle1D()
{
    emit TopicChanged(tr("1D zones"));
    return handleLayers(getLayers1D(), 1);
}

bool AutoScheduleGenerateModule::handle2D()
{
    return false;
}

bool AutoScheduleGenerateModule::handleLayers(const QList<CoverageLayer> &layers, int dimension)
{
    // A stop request ends the step before the next layer.
    for (const CoverageLayer &layer : layers) {
        if (isStopped())
            break;
        QList<ScheduleGenerator::Anchor> candidates;
        int maxLength = 0;
        // The lambda fills locals by reference and they are read right after it, so this relies on
        // runOnGuiThread returning only once the lambda has run. Without a document the candidates
        // stay empty and the length 0.
        runOnGuiThread([&] {
            if (const Document *document = getDocument()) {
                candidates = ScheduleGenerator::getSublocationAnchors(layer.getAreaUID(), document);
                maxLength = document->getCoverageModel()->getMaxConnectorLength1D();
            }
        });
        const ScheduleGenerator::Schedule draft = dimension == 0
                ? ScheduleGenerator::generate0DSchedule(layer, candidates)
                : ScheduleGenerator::generate1DSchedule(layer, candidates, maxLength);
        if (!draft.connectors.isEmpty())
            runOnGuiThread([&] { appendConnectors(&layer, draft, dimension); });
        // Counted even when the draft is empty, otherwise the progress would fall behind the
        // number of layers.
        passStep();
    }
    // Asks the flag again instead of noting the break, so a stop that arrives during the last
    // layer also counts.
    return isStopped();
}

bool AutoScheduleGenerateModule::renumbering()
{
    emit TopicChanged(tr("Renumbering"));
    // The percentage is added to the layers already done: after 5 layers, 40 percent sets step 45.
    const int stepsDone = getStep();
    renumberResultSchedule([this, stepsDone](int percent) { setStep(stepsDone + percent); });
    return isStopped();
}

void AutoScheduleGenerateModule::appendConnectors(const CoverageLayer *layer, const ScheduleGenerator::Schedule &draft,
                                                  int dimension)
{
    Document *document = getDocument();
    TDOASchedule *result = findLive(getResultSchedule());
    if (!layer || !document || !result)
        return;

    QChar section;
    // Yields the largest slot number and, through the pointer, its section; new slots continue
    // from there.
    int number = result->getMaxNumber(&section);
    // Each pair is entered in both directions, so a draft connector from A to B is also found when
    // the schedule holds B to A. The table is rebuilt on every call, which lets a 1D layer see the
    // pairs that earlier 0D layers added.
    QHash<QString, QSet<QString>> partners;
    for (const TDOAScheduleItem *item : result->getItems()) {
        const QString source = item->getString(kSrcUid);
        const QString destination = item->getString(kDstUid);
        partners[source].insert(destination);
        partners[destination].insert(source);
    }
    int margin = layer->getMargin();
    // A 0D layer without a margin uses its radius: margin 0 and radius 500 give 500. A 1D layer
    // keeps its 0.
    if (margin == 0 && dimension == 0)
        margin = layer->getRadius();

    TDOAModel *model = document->getTDOAModel();
    const int anchorCount = draft.anchors.size();
    for (const ScheduleGenerator::Connector &connector : draft.connectors) {
        // The indexes must be checked before the anchors are looked up in the draft; a connector
        // pointing outside the list is dropped and uses up no slot.
        if (connector.source < 0 || connector.source >= anchorCount || connector.destination < 0
            || connector.destination >= anchorCount)
            continue;
        const QString &source = draft.source(connector).uid;
        const QString &destination = draft.destination(connector).uid;
        const auto joined = partners.constFind(source);
        if (joined != partners.constEnd() && joined->contains(destination))
            continue;
        // Sections alternate and the number grows only on the way to A: after 3A come 3B, 4A, 4B.
        // A null section, when there is no slot to continue from, also starts a new number with A.
        if (section.isNull() || section == QLatin1Char('B')) {
            // At the largest int the number stays where it is, since signed overflow is undefined.
            if (number < std::numeric_limits<int>::max())
                ++number;
            section = QLatin1Char('A');
        } else {
            section = QLatin1Char('B');
        }
        auto *item = new TDOAScheduleItem(result);
        item->insert(kSrcUid, source);
        item->insert(kDstUid, destination);
        item->insert(kDimension, dimension);
        item->setSlotNumber(number);
        item->setSlotSection(section);
        item->insert(kEdgeType, 0);
        item->insert(kMargin, margin);
        // The item enters the model only when all its fields are set, so nothing that reacts to
        // the insertion finds it half filled.
        model->insertScheduleItem(item, result);
    }
}
