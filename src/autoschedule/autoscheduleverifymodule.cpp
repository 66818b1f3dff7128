/*
 * Checks the selected schedule against seven rules and shows the findings in an
 * AutoScheduleReport. run() first has takeRunData() copy what the rules need into m_run on the GUI
 * thread, then readConnectors() replaces uids by small integer ids, and the rules work on that
 * data in order, each filling its entry of m_results. A rule returns true when the run was
 * stopped, which ends the sequence. The findings point into m_run, so they are valid until the
 * next run replaces it. showResult() turns them into the report after a run that was not stopped.
 */
#include "autoschedule/autoscheduleverifymodule.h"

#include "autoschedule/duplicateslotnumberschecker.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/plangeometry.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <QPointF>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kLocX = QStringLiteral("loc_x");
const QString kLocY = QStringLiteral("loc_y");
const QString kSubLocationUid = QStringLiteral("sublocation_uid");
const QString kMargin = QStringLiteral("margin");
const QString kCount = QStringLiteral("count");

// Margin limits, mm.
const int kMaxMargin0D = 30000;
const int kMaxMargin1D = 15000;
const int kMaxMargin2D = 50000;
// The texts in checkStandardRules_1() spell the limits out (30m, 15m, 50m, 1m, 25cm), so a changed
// constant needs a changed text and translation too.
const int kMinMargin = 1000;
// Margins are expected in steps of 250 mm: 1250 passes, 1300 leaves a remainder of 50 and is
// warned about.
const int kMarginStep = 250;
// A connector's anchor may take part in this many connectors.
const int kMaxUses = 10;
// Anchors a coverage segment needs inside: 0D, 1D and 2D.
const int kMinAnchors0D = 1;
const int kMinAnchors = 3;

using Block = AutoScheduleReport::ReportBlock;
using Item = AutoScheduleReport::ReportBlock::Item;

// Appends a block of the objects a rule found, each counting as a warning; nothing when it
// found none.
void appendCounted(QList<Block> &blocks, Block &block)
{
    if (block.items.isEmpty())
        return;
    // The objects themselves are the findings and carry no text, so the report's totals get them
    // through this counter.
    block.warningCount = block.items.size();
    blocks.append(block);
}

// The anchors not flagged deleted by uid, the first of a uid where several share it: the
// anchor the nodes model finds for the uid.
QHash<QString, Anchor *> anchorsByUid(const QList<Anchor *> &anchors)
{
    QHash<QString, Anchor *> byUid;
    byUid.reserve(anchors.size());
    // Runs from the last anchor to the first because insert() overwrites: of two anchors with the
    // same uid the later one is entered first and the earlier one then takes its place.
    for (auto anchor = anchors.crbegin(); anchor != anchors.crend(); ++anchor) {
        if (!(*anchor)->isDeleted())
            byUid.insert((*anchor)->getUID(), *anchor);
    }
    return byUid;
}

QPoint anchorPoint(const Anchor &anchor)
{
    return QPoint(anchor.getInt(kLocX), anchor.getInt(kLocY));
}

// The length of (dx, dy) in mm, truncated; beyond int it reads as INT_MAX, not a number as 0.
int truncatedLength(double dx, double dy)
{
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation because a comparison with NaN is false; a test for length < 0 would
    // let NaN through to the cast.
    if (!(length >= 0))
        return 0;
    // Comes before the cast, since converting a double outside the int range is undefined
    // behaviour.
    if (length >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(length);
}

} // namespace

AutoScheduleVerifyModule::AutoScheduleVerifyModule(QObject *parent)
    : IAutoScheduleModule(parent)
{
    using Report = AutoScheduleReport;
    // The position in this list is the rule's number: run() hands entry i to case i of its switch,
    // and the report shows the entries in this order. A new or moved rule has to change both
    // places. The table type must fit the objects the rule puts into its blocks.
    m_results = {
        {IAutoScheduleModule::tr("1. Schedule item properties validation"), Report::ScheduleTable, {}},
        {IAutoScheduleModule::tr("2. Anchors are not included in any coverage segments"), Report::AnchorTable, {}},
        {IAutoScheduleModule::tr("3. The coverage area does not have a minimum number of anchors"),
         Report::CoverageTable, {}},
        {IAutoScheduleModule::tr("4. Anchors are not part of any connectors"), Report::AnchorTable, {}},
        {IAutoScheduleModule::tr("5. Duplicates of schedule items"), Report::ScheduleTable, {}},
        {IAutoScheduleModule::tr("6. The break in sequential slot numbering"), Report::HoleTable, {}},
        {IAutoScheduleModule::tr("7. Duplicate slot numbers"), Report::ScheduleTable, {}},
    };
}

AutoScheduleVerifyModule::~AutoScheduleVerifyModule()
{
    // Has to happen here and not in the base class: run() uses m_run and m_results, which are
    // already destroyed when the base destructor starts.
    stopAndWait();
}

void AutoScheduleVerifyModule::preparation()
{
    IAutoScheduleModule::preparation();
    // Verification makes no copy; the result schedule is the source itself. It is set first
    // because the areas and anchors below are taken from the result schedule.
    setResultSchedule(getSourceSchedule());
    AreaList areas;
    const QSet<QString> areaUids = takeScheduleAreas(areas, getResultSchedule());
    setAreas(areas);
    loadCoverage(areaUids);
    loadAnchors(areaUids, getResultSchedule());
    if (Document *document = getDocument()) {
        // takeRunData() reads both limits again at the start of a run, so a change made between
        // preparation and start still counts.
        m_run.maxLength1D = document->getCoverageModel()->getMaxConnectorLength1D();
        m_run.maxLength2D = document->getCoverageModel()->getMaxConnectorLength2D();
    }
    emit LabelChanged(makeLabel());
}

QString AutoScheduleVerifyModule::getStartText() const
{
    return IAutoScheduleModule::tr("Verify");
}

bool AutoScheduleVerifyModule::isAutoStart() const
{
    return false;
}

bool AutoScheduleVerifyModule::hasAdjustments() const
{
    return false;
}

bool AutoScheduleVerifyModule::hasVariables() const
{
    return true;
}

QString AutoScheduleVerifyModule::makeLabel() const
{
    return makeScheduleLabel(findLive(getSourceSchedule()));
}

// A slot number n has two codes, 2n for its half A and 2n + 1 for its half B. Code 7 gives number
// 3 with remainder 1 and reads "3B".
QString AutoScheduleVerifyModule::slotCodeLabel(qint64 code)
{
    // Rounded down, so that the codes of a negative slot number read as that number too.
    const qint64 number = code >= 0 ? code / 2 : -((-code + 1) / 2);
    const bool sectionA = code - 2 * number == 0;
    return QStringLiteral("%1%2").arg(number).arg(sectionA ? QLatin1Char('A') : QLatin1Char('B'));
}

int AutoScheduleVerifyModule::calcLength(const Anchor *a, const Anchor *b) const
{
    // A missing anchor gives length 0, which no maximum length can object to.
    if (!a || !b)
        return 0;
    return truncatedLength(a->getDouble(kLocX) - b->getDouble(kLocX), a->getDouble(kLocY) - b->getDouble(kLocY));
}

// Reads the "geometry" map of a layer: the first entry of "points" is the centre, next to it
// stands "radius". Further points are ignored, and without points the centre keeps the values a
// new Circle has.
Circle AutoScheduleVerifyModule::readCoverageCircle(const IProperties *layer)
{
    Circle circle;
    if (!layer)
        return circle;
    const QVariantMap geometry = layer->value(QStringLiteral("geometry")).toMap();
    const QVariantList points = geometry.value(QStringLiteral("points")).toList();
    if (!points.isEmpty()) {
        const QVariantMap centre = points.first().toMap();
        circle.x = PlanGeometry::toMillimetres(centre.value(QStringLiteral("x")));
        circle.y = PlanGeometry::toMillimetres(centre.value(QStringLiteral("y")));
    }
    circle.radius = PlanGeometry::toMillimetres(geometry.value(QStringLiteral("radius")));
    return circle;
}

void AutoScheduleVerifyModule::takeRunData()
{
    // The models are read on the GUI thread, where the user edits them. readConnectors() uses
    // m_run directly afterwards, so the copy must be complete when this call returns.
    runOnGuiThread([this] {
        RunData data;
        TDOASchedule *schedule = findLive(getResultSchedule());
        // The run has a schedule object of its own. The report items of the connector rules point
        // to this schedule's connectors, not to those in the model.
        data.schedule = std::make_unique<TDOASchedule>(schedule);
        Document *document = getDocument();
        // Assignment takes the bag alone: the copies never reach another item.
        const QList<Anchor *> all = document ? document->getNodesModel()->getAnchors() : QList<Anchor *>();
        // The anchors of the module's table are copies without a child node, so whether a radio
        // node is attached can only be asked of the live anchor with the same uid.
        const QHash<QString, Anchor *> liveAnchors = anchorsByUid(all);
        data.projectAnchors.reserve(all.size());
        for (const Anchor *live : all) {
            Anchor anchor;
            anchor = *live;
            data.projectAnchors.append(anchor);
        }
        const QHash<QString, Anchor> &table = getAnchors();
        data.anchors.reserve(table.size());
        data.associated.reserve(table.size());
        // anchors and associated grow together, so position k means the same anchor in both. The
        // ids given out by readConnectors() rest on this order as well.
        for (auto entry = table.constBegin(); entry != table.constEnd(); ++entry) {
            Anchor anchor;
            anchor = entry.value();
            data.anchors.append(anchor);
            const Anchor *live = liveAnchors.value(entry.key());
            // Also false when no live anchor has this uid any more; the anchor then reads as not
            // associated.
            data.associated.append(live && live->getChildNode());
        }
        data.layers = getLayers();
        if (document) {
            data.maxLength1D = document->getCoverageModel()->getMaxConnectorLength1D();
            data.maxLength2D = document->getCoverageModel()->getMaxConnectorLength2D();
            data.fromFile = document->isLoadFromFile();
        }
        data.label = makeLabel();
        // Replaces the data of the previous run in one go. The blocks of the last result still
        // point into the old data at this moment, and run() clears them before a rule starts.
        m_run = std::move(data);
    });
}

// Gives every uid that occurs a small number, so the rules can use plain arrays instead of hashing
// texts again. The anchors come first, each with its position as id; uids that only connectors
// mention follow after them.
void AutoScheduleVerifyModule::readConnectors()
{
    QHash<QString, int> ids;
    ids.reserve(m_run.anchors.size() * 2);
    // Makes id and position in m_run.anchors the same thing, which holds as long as the anchors'
    // uids differ. anchorOf() and rule 4 depend on it.
    for (int k = 0; k < m_run.anchors.size(); ++k)
        ids.insert(m_run.anchors.at(k).getUID(), k);
    const auto idOf = [&ids](const QString &uid) {
        const auto found = ids.constFind(uid);
        // The size is taken before the insertion, so with three anchors, ids 0 to 2, the first
        // unknown uid gets 3 and the next one 4.
        return found != ids.constEnd() ? found.value() : ids.insert(uid, ids.size()).value();
    };

    const QList<TDOAScheduleItem *> &items = m_run.schedule->getItems();
    m_run.connectors.resize(items.size());
    for (int i = 0; i < items.size(); ++i) {
        const TDOAScheduleItem *item = items.at(i);
        Connector &connector = m_run.connectors[i];
        connector.source = idOf(item->getString(kSrcUid));
        connector.destination = idOf(item->getString(kDstUid));
        connector.dimension = item->getDimension();
        connector.margin = item->getInt(kMargin);
        connector.slotNumber = item->getSlotNumber();
        connector.section = item->getSlotSection();
    }
    // Taken after the loop because the connectors may have added ids; arrays indexed by id need
    // this size and not the number of anchors.
    m_run.uidCount = ids.size();
    // Stays -1 when no anchor or connector has an empty uid, and no id equals -1.
    m_run.emptyUid = ids.value(QString(), -1);
}

int AutoScheduleVerifyModule::anchorOf(int uid) const
{
    // Ids below the number of anchors are anchor positions; a higher id belongs to a uid without
    // an anchor. An empty uid names no anchor, even if an anchor in the table has an empty uid
    // itself.
    return uid < m_run.anchors.size() && uid != m_run.emptyUid ? uid : -1;
}

void AutoScheduleVerifyModule::run()
{
    takeRunData();
    readConnectors();
    for (Result &result : m_results)
        result.blocks.clear();

    const int n = m_run.connectors.size();
    const int a = m_run.anchors.size();
    const int c = m_run.layers.size();
    // The total is the sum of the steps the rules pass: 2n, then c + a, a + c, n + a, 2n and n,
    // which leaves n for the checker of rule 7. With 100 connectors, 20 anchors and 5 layers that
    // is 700 + 60 + 10 = 770. A rule that gains a loop with steps needs its share added here.
    beginRun(7 * n + 3 * a + 2 * c, m_run.label);
    if (!isStopped()) {
        // A switch rather than a table of member pointers: GCC's bounds sanitizer misreads
        // calls through such a table and stops the run.
        const auto check = [this](int rule, Result &result) {
            switch (rule) {
            case 0:
                return checkStandardRules_1(result);
            case 1:
                return checkCoverageSegments_2(result);
            case 2:
                return checkCoverageAnchors_3(result);
            case 3:
                return checkAnchorsByConnectors_4(result);
            case 4:
                return checkDuplicateInSchedule_5(result);
            case 5:
                return checkBreakInSlotNumbering_6(result);
            case 6:
                return checkDuplicateSlotNumbers_7(result);
            default:
                return false;
            }
        };
        for (int i = 0; i < m_results.size(); ++i) {
            // True means stopped, so the remaining rules are skipped. What has been found until
            // then stays in m_results, but showResult() does not show it.
            if (check(i, m_results[i]))
                break;
        }
    }
    endRun(false);
}

// Needs two passes: the first counts how many connectors use each uid, the second judges every
// connector by itself and can then see the final counts.
bool AutoScheduleVerifyModule::checkStandardRules_1(Result &result)
{
    emit TopicChanged(result.title);
    const QVector<Connector> &connectors = m_run.connectors;

    // Indexed by uid id, with room for uids that have no anchor, because their use is counted too.
    QVector<int> uses(m_run.uidCount, 0);
    for (const Connector &connector : connectors) {
        ++uses[connector.source];
        // A connector whose ends are the same anchor uses it once, not twice.
        if (connector.destination != connector.source)
            ++uses[connector.destination];
        passStep();
        if (isStopped())
            return true;
    }

    // The texts, translated once for all connectors.
    const QString lengthText1D = IAutoScheduleModule::tr("Connector length exceeds maximum length for 1D (%1m)")
                                       .arg(m_run.maxLength1D / 1000);
    const QString lengthText2D = IAutoScheduleModule::tr("Connector length exceeds maximum length for 2D (%1m)")
                                       .arg(m_run.maxLength2D / 1000);
    const QString sourceMissing = IAutoScheduleModule::tr("The Source refers to a non-existent anchor");
    const QString sourceUnassociated = IAutoScheduleModule::tr("The Source refers to a non-associated anchor");
    const QString sourceInactive = IAutoScheduleModule::tr("The Source refers to an inactive anchor");
    const QString destinationMissing = IAutoScheduleModule::tr("The Destination refers to a non-existent anchor");
    const QString destinationUnassociated =
            IAutoScheduleModule::tr("The Destination refers to a non-associated anchor");
    const QString destinationInactive = IAutoScheduleModule::tr("The Destination refers to an inactive anchor");
    const QString sameEnds =
            IAutoScheduleModule::tr("The Source and Destination are the same if the Dimension is not zero");
    const QString differentEnds =
            IAutoScheduleModule::tr("The Source and Destination are not the same if the Dimension is zero");
    const QString differentAreas = IAutoScheduleModule::tr("Source and Destination in different areas");
    const QString sourceOveruse = IAutoScheduleModule::tr("The Source is used in more than 10 connectors");
    const QString destinationOveruse = IAutoScheduleModule::tr("The Destination is used in more than 10 connectors");
    const QString margin0D = IAutoScheduleModule::tr("Margin exceeds the permissible value (30m)");
    const QString margin1D = IAutoScheduleModule::tr("Margin exceeds the permissible value (15m)");
    const QString margin2D = IAutoScheduleModule::tr("Margin exceeds the permissible value (50m)");
    const QString marginLow = IAutoScheduleModule::tr("Margin is unacceptably low(1m)");
    const QString marginStep = IAutoScheduleModule::tr("The Margin is not proportional to 25cm");

    // Per anchor of the table: its point as doubles and its area.
    QVector<QPointF> points;
    QStringList areas;
    // Filled in the order of m_run.anchors, so the index from anchorOf() fits here as well.
    // Reading the values once per anchor saves a property lookup for each connector.
    points.reserve(m_run.anchors.size());
    for (const Anchor &anchor : qAsConst(m_run.anchors)) {
        points.append(QPointF(anchor.getDouble(kLocX), anchor.getDouble(kLocY)));
        areas.append(anchor.getString(kSubLocationUid));
    }

    for (int i = 0; i < connectors.size(); ++i) {
        const Connector &connector = connectors.at(i);
        const int source = anchorOf(connector.source);
        const int destination = anchorOf(connector.destination);
        Block block;

        // Whether the end's anchor exists and, in a server project, has an active radio node.
        const auto checkAnchor = [&](int index, const QString &missing, const QString &unassociated,
                                     const QString &inactive) {
            // A missing anchor is an error in any project. The node checks apply only to a project
            // not loaded from a file, and an end gets at most one of the two warnings, as
            // inactivity is asked only of an associated anchor.
            if (index < 0) {
                block.errors.append(missing);
            } else if (!m_run.fromFile) {
                if (!m_run.associated.at(index))
                    block.warnings.append(unassociated);
                else if (m_run.anchors.at(index).isInactive())
                    block.warnings.append(inactive);
            }
        };
        checkAnchor(source, sourceMissing, sourceUnassociated, sourceInactive);
        if (isStopped())
            return true;
        checkAnchor(destination, destinationMissing, destinationUnassociated, destinationInactive);
        if (isStopped())
            return true;
        // Compares ids rather than anchor positions, so the test also works for ends without an
        // anchor: two different unknown uids have different ids, whereas both have the position
        // -1.
        if (connector.source == connector.destination && connector.dimension != 0)
            block.errors.append(sameEnds);
        if (connector.source != connector.destination && connector.dimension == 0)
            block.errors.append(differentEnds);
        if (isStopped())
            return true;

        // Area and length can be judged only with both anchors at hand. Otherwise the length is 0
        // and no length warning follows, the missing end having been reported above.
        const bool bothFound = source >= 0 && destination >= 0;
        if (bothFound && source != destination && areas.at(source) != areas.at(destination))
            block.warnings.append(differentAreas);
        const int length = bothFound ? truncatedLength(points.at(source).x() - points.at(destination).x(),
                                                       points.at(source).y() - points.at(destination).y())
                                     : 0;
        // The length is already cut to whole millimetres, so with a limit of 100000 a distance of
        // 100000.9 mm passes and 100001 mm is reported.
        if (connector.dimension == 1 && length > m_run.maxLength1D)
            block.warnings.append(lengthText1D);
        if (connector.dimension == 2 && length > m_run.maxLength2D)
            block.warnings.append(lengthText2D);
        // An anchor with 10 connectors passes. With 11 the error appears on all eleven of them,
        // since the count is complete before this pass begins.
        if (uses.at(connector.source) > kMaxUses)
            block.errors.append(sourceOveruse);
        if (uses.at(connector.destination) > kMaxUses)
            block.errors.append(destinationOveruse);

        // The chain yields at most one margin error. The lower limit applies to dimensions 0 and
        // 1; from dimension 2 on there is just the upper one. The step test is separate: 30100 mm
        // at dimension 0 gives the error for 30m and, with a remainder of 100, the step warning.
        const int margin = connector.margin;
        if (connector.dimension == 0 && margin > kMaxMargin0D)
            block.errors.append(margin0D);
        else if (connector.dimension == 1 && margin > kMaxMargin1D)
            block.errors.append(margin1D);
        else if (connector.dimension >= 2 && margin > kMaxMargin2D)
            block.errors.append(margin2D);
        else if (connector.dimension <= 1 && margin < kMinMargin)
            block.errors.append(marginLow);
        if (margin % kMarginStep != 0)
            block.warnings.append(marginStep);

        // Connectors without findings get no block, so an empty list of blocks means the rule is
        // kept. Each block here holds one connector with its own messages.
        if (!block.warnings.isEmpty() || !block.errors.isEmpty()) {
            block.items.append(Item::createItem(*m_run.schedule, i));
            result.blocks.append(block);
        }
        passStep();
    }
    return isStopped();
}

bool AutoScheduleVerifyModule::checkCoverageSegments_2(Result &result)
{
    emit TopicChanged(result.title);
    const QList<CoverageLayer> &layers = m_run.layers;
    // Without coverage layers every anchor would count as uncovered, so the rule reports nothing
    // then.
    if (layers.isEmpty())
        return isStopped();

    QList<QPolygon> polygons1D;
    QList<QPolygon> polygons2D;
    for (const CoverageLayer &layer : layers) {
        if (isStopped())
            break;
        passStep();
        // Only 1D and 2D polygons are collected; an anchor that lies in nothing but a 0D circle is
        // still listed.
        const QString type = layer.getType();
        if (type == QLatin1String("2D"))
            polygons2D.append(QPolygon(layer.getPositions().toVector()));
        else if (type == QLatin1String("1D"))
            polygons1D.append(QPolygon(layer.getPositions().toVector()));
    }

    Block block;
    for (Anchor &anchor : m_run.anchors) {
        if (isStopped())
            break;
        passStep();
        // The item keeps the address of the anchor in m_run, so that list must not change while
        // the results are in use.
        if (!isAnchorInPolygons(&anchor, polygons1D) && !isAnchorInPolygons(&anchor, polygons2D))
            block.items.append(Item{&anchor, {}});
    }
    appendCounted(result.blocks, block);
    return isStopped();
}

bool AutoScheduleVerifyModule::checkCoverageAnchors_3(Result &result)
{
    emit TopicChanged(result.title);
    QList<CoverageLayer> &layers = m_run.layers;
    if (layers.isEmpty())
        return isStopped();

    // The points are worked out once, before the layers, because each layer is tested against all
    // of them.
    QList<QPoint> points;
    points.reserve(m_run.anchors.size());
    for (const Anchor &anchor : qAsConst(m_run.anchors)) {
        if (isStopped())
            break;
        passStep();
        points.append(anchorPoint(anchor));
    }

    Block block;
    for (CoverageLayer &layer : layers) {
        if (isStopped())
            break;
        passStep();
        // Exclusion layers need no anchors. The step is passed before this test, so skipped layers
        // still count towards the progress.
        if (layer.getExclusion())
            continue;
        const QString type = layer.getType();
        int found = 0;
        // A 0D segment is a circle and needs one anchor, a 1D or 2D segment is a polygon and needs
        // three. Layers of another type are not judged.
        if (type == QLatin1String("0D")) {
            found = hasCirclePoints(readCoverageCircle(&layer), points, kMinAnchors0D);
            if (found >= kMinAnchors0D)
                continue;
        } else if (type == QLatin1String("1D") || type == QLatin1String("2D")) {
            found = hasPolygonPoints(QPolygon(layer.getPositions().toVector()), points, kMinAnchors);
            if (found >= kMinAnchors)
                continue;
        } else {
            continue;
        }
        // The number found goes along as "count", which createCoverageItem() shows in the Count
        // column.
        block.items.append(Item{&layer, {{kCount, found}}});
    }
    appendCounted(result.blocks, block);
    return isStopped();
}

bool AutoScheduleVerifyModule::checkAnchorsByConnectors_4(Result &result)
{
    emit TopicChanged(result.title);
    // Sized by the number of ids, not of anchors, because a connector may name a uid without an
    // anchor and its id then lies beyond the last anchor.
    QVector<bool> used(m_run.uidCount, false);
    for (const Connector &connector : qAsConst(m_run.connectors)) {
        if (isStopped())
            break;
        passStep();
        used[connector.source] = true;
        used[connector.destination] = true;
    }

    Block block;
    for (int k = 0; k < m_run.anchors.size(); ++k) {
        if (isStopped())
            break;
        passStep();
        // The uid of the anchor at position k has the id k.
        if (!used.at(k))
            block.items.append(Item{&m_run.anchors[k], {}});
    }
    appendCounted(result.blocks, block);
    return isStopped();
}

// Finds connectors that join the same two anchors in either direction. One pass links them into
// chains and a second one writes a block per chain, so the work grows with the number of
// connectors and not with its square.
bool AutoScheduleVerifyModule::checkDuplicateInSchedule_5(Result &result)
{
    emit TopicChanged(result.title);
    const QVector<Connector> &connectors = m_run.connectors;

    // The connectors of each pair of anchors, whichever end is the source, chained in
    // schedule order from the pair's first connector. The pair is one of uids, not of a text
    // joined from them: "A" with "BC" is not "AB" with "C".
    struct Chain
    {
        int last = -1;
        bool duplicated = false;
    };
    QHash<qint64, int> firstOf;
    firstOf.reserve(connectors.size());
    // Indexed by the position of a pair's first connector; entries at other positions keep
    // duplicated false and are passed over below.
    QVector<Chain> chains(connectors.size());
    QVector<int> next(connectors.size(), -1);
    for (int i = 0; i < connectors.size(); ++i) {
        if (isStopped())
            break;
        passStep();
        const Connector &connector = connectors.at(i);
        // The smaller id goes into the upper 32 bits and the larger into the lower, so a connector
        // from 5 to 3 and one from 3 to 5 both get the key made of 3 and 5.
        const qint64 key = (qint64(std::min(connector.source, connector.destination)) << 32)
                           | qint64(std::max(connector.source, connector.destination));
        const auto found = firstOf.constFind(key);
        if (found == firstOf.constEnd()) {
            firstOf.insert(key, i);
            chains[i].last = i;
        } else {
            Chain &chain = chains[found.value()];
            // Hangs connector i behind the last one of its pair. With the same pair at positions
            // 0, 2 and 5, next[0] becomes 2 and next[2] becomes 5, while next[5] stays -1 and ends
            // the chain.
            next[chain.last] = i;
            chain.last = i;
            chain.duplicated = true;
        }
    }

    // The groups in the order of their first connector.
    for (int first = 0; first < connectors.size(); ++first) {
        if (!chains.at(first).duplicated)
            continue;
        Block block;
        for (int position = first; position >= 0; position = next.at(position))
            block.items.append(Item::createItem(*m_run.schedule, position));
        // An empty text makes the group count as one warning however many connectors it has, and
        // createBlock() turns it into a blank row that sets the group apart from the next.
        block.warnings.append(QString());
        result.blocks.append(block);
    }
    // The second pass reports no steps of its own; its share of n is added at once.
    setStep(getStep() + connectors.size());
    return isStopped();
}

// Turns slot numbers into codes, two per number as in slotCodeLabel(), sorts them and looks for
// gaps between neighbours. A connector without a section occupies both halves of its slot, one
// with section A or B a single half.
bool AutoScheduleVerifyModule::checkBreakInSlotNumbering_6(Result &result)
{
    emit TopicChanged(result.title);
    const QVector<Connector> &connectors = m_run.connectors;

    // Codes in 64 bits: 2n + 1 of a slot number near the top of the int range does not fit.
    std::vector<qint64> codes;
    codes.reserve(2 * size_t(connectors.size()) + 1);
    // A start value just below slot 0, so that a gap before the first slot is found too: with 2 as
    // the lowest slot, codes 4 and 5, the free codes are 0 to 3 and the text names 0A to 1B.
    codes.push_back(-1);
    bool sectioned = false;
    // The smallest value there is, so the first sectioned connector replaces it, whatever its
    // code.
    qint64 highestSectioned = std::numeric_limits<qint64>::min();
    for (const Connector &connector : connectors) {
        const qint64 code = 2 * qint64(connector.slotNumber);
        if (connector.section.isNull()) {
            codes.push_back(code);
            codes.push_back(code + 1);
        } else if (connector.section == QLatin1Char('A') || connector.section == QLatin1Char('B')) {
            const qint64 sectionCode = connector.section == QLatin1Char('A') ? code : code + 1;
            codes.push_back(sectionCode);
            sectioned = true;
            highestSectioned = std::max(highestSectioned, sectionCode);
        }
        passStep();
    }
    // The loop below compares neighbours, so the codes have to be in ascending order; repeated
    // ones come from slots used more than once.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    Block block;
    for (size_t k = 1; k < codes.size(); ++k) {
        // Neighbours 4 and 9 leave 5 to 8 free. Neighbours 4 and 5 give first 5 and last 4, which
        // means nothing is free between them.
        const qint64 first = codes[k - 1] + 1;
        const qint64 last = codes[k] - 1;
        if (first > last)
            continue;
        // Example: slot 3A is taken and slot 4 is used whole, codes 6, 8 and 9, so 7 is free. If
        // 5A, code 10, is in use as well, "3B" is reported; if 3A is the highest sectioned
        // connector, it is not.
        if (first == last) {
            // A lone free half above the last sectioned connector is no break.
            if (sectioned && first <= highestSectioned)
                block.warnings.append(IAutoScheduleModule::tr("Unused slot number: %1").arg(slotCodeLabel(first)));
            continue;
        }
        // A text lists a bounded number of codes: one far slot number must not put millions
        // of them on one line.
        QStringList listed;
        for (qint64 code = first; code <= last && listed.size() < MaxListedCodes; ++code)
            listed.append(slotCodeLabel(code));
        QString list = listed.join(QStringLiteral(", "));
        // Tests the size of the gap and not the length of the list, so a gap of exactly
        // MaxListedCodes is listed in full without the dots.
        if (last - first + 1 > MaxListedCodes)
            list += QStringLiteral(", \u2026");
        block.warnings.append(IAutoScheduleModule::tr("Unused slot numbers in the range: %1 - %2 (%3)")
                                      .arg(slotCodeLabel(first), slotCodeLabel(last), list));
    }
    if (!block.warnings.isEmpty())
        result.blocks.append(block);
    return isStopped();
}

bool AutoScheduleVerifyModule::checkDuplicateSlotNumbers_7(Result &result)
{
    emit TopicChanged(result.title);
    // The checker counts its own progress from the start, so the steps of the earlier rules are
    // added to what it reports.
    const int base = getStep();
    QList<Anchor *> anchors;
    anchors.reserve(m_run.projectAnchors.size());
    // Takes the anchors of the whole project and not just those of the schedule's areas. The
    // pointers lead into m_run, so they outlive this local list.
    for (Anchor &anchor : m_run.projectAnchors)
        anchors.append(&anchor);
    const DuplicateSlotNumbersChecker checker(*m_run.schedule, anchors, getRadius(), [this, base](int done, int) {
        setStep(base + done);
        // Returning false asks the checker to end early once the run has been stopped.
        return !isStopped();
    });
    result.blocks = checker.getResult();
    return isStopped();
}

QList<AutoScheduleReport::ReportBlock>
AutoScheduleVerifyModule::liveAnchors(const QList<AutoScheduleReport::ReportBlock> &blocks) const
{
    Document *document = getDocument();
    if (!document)
        return blocks;
    // The copies in the blocks have no child node, so the report would show them without a MAC.
    // The live anchor with the same uid takes their place.
    const QHash<QString, Anchor *> live = anchorsByUid(document->getNodesModel()->getAnchors());
    // Works on a copy of the blocks; m_results keeps pointing to the run's own anchors.
    QList<Block> result = blocks;
    for (Block &block : result) {
        for (Item &item : block.items) {
            // Holds only for blocks whose items are anchors, which is why showResult() sends just
            // the anchor tables through here.
            auto *anchor = static_cast<Anchor *>(item.object);
            // An anchor that has since been deleted is not in the table, so the run's copy stays
            // and the row appears without a MAC.
            item.object = live.value(anchor->getUID(), anchor);
        }
    }
    return result;
}

bool AutoScheduleVerifyModule::showResult(QWidget *parent)
{
    // An interrupted run has incomplete findings, so no report is opened for it.
    if (isStopped())
        return true;

    // Not deleted here: the window deletes itself when it is closed.
    auto *report = new AutoScheduleReport(parent);
    const auto limitRow = [this](const QString &title, int value) {
        return QStringList{makeCell(title, 0), makeCell(makePart(value, true), 0)};
    };
    const QString label = makeLabel()
                          + makeTable({{QStringLiteral("<p/>")},
                                       limitRow(IAutoScheduleModule::tr("Maximum length of 1D connector (m):"),
                                                m_run.maxLength1D / 1000),
                                       limitRow(IAutoScheduleModule::tr("Maximum length of 2D connector (m):"),
                                                m_run.maxLength2D / 1000),
                                       limitRow(IAutoScheduleModule::tr("Minimum radius (m):"), getRadius())});
    report->addLabel(label);
    for (const Result &result : qAsConst(m_results)) {
        // Connector rows look up their anchors by uid in the current document while they are
        // built, so their blocks can go in unchanged; so can the coverage layers.
        report->addTable(result.title, result.type,
                         result.type == AutoScheduleReport::AnchorTable ? liveAnchors(result.blocks) : result.blocks);
    }
    report->prepareHtml();
    // Returns at once and leaves the window open. The rows are plain text by now, so a new run can
    // replace m_run without affecting a report still on screen.
    report->show();
    return true;
}
