#include "autoschedule/autoscheduleverifymodule.h"

#include "autoschedule/duplicateslotnumberschecker.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/plangeometry.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kSubLocationUid = QStringLiteral("sublocation_uid");
const QString kMargin = QStringLiteral("margin");
const QString kType = QStringLiteral("type");
const QString kCount = QStringLiteral("count");

// Margin limits, mm.
const int kMaxMargin0D = 30000;
const int kMaxMargin1D = 15000;
const int kMaxMargin2D = 50000;
const int kMinMargin = 1000;
const int kMarginStep = 250;
// A connector's anchor may take part in this many connectors.
const int kMaxUses = 10;
// Anchors a coverage segment needs inside: 0D, 1D and 2D.
const int kMinAnchors0D = 1;
const int kMinAnchors = 3;

using Block = AutoScheduleReport::ReportBlock;
using Item = AutoScheduleReport::ReportBlock::Item;

QPoint anchorPoint(const Anchor &anchor)
{
    return QPoint(anchor.getInt(QStringLiteral("loc_x")), anchor.getInt(QStringLiteral("loc_y")));
}

// Two anchors as one key of rule 5, whichever is the source.
QPair<QString, QString> anchorPair(const QString &a, const QString &b)
{
    return a < b ? qMakePair(a, b) : qMakePair(b, a);
}

} // namespace

AutoScheduleVerifyModule::AutoScheduleVerifyModule(QObject *parent)
    : IAutoScheduleModule(parent)
{
    m_results = {
        {tr("1. Schedule item properties validation"), AutoScheduleReport::ScheduleTable, {}},
        {tr("2. Anchors are not included in any coverage segments"), AutoScheduleReport::AnchorTable, {}},
        {tr("3. The coverage area does not have a minimum number of anchors"), AutoScheduleReport::CoverageTable, {}},
        {tr("4. Anchors are not part of any connectors"), AutoScheduleReport::AnchorTable, {}},
        {tr("5. Duplicates of schedule items"), AutoScheduleReport::ScheduleTable, {}},
        {tr("6. The break in sequential slot numbering"), AutoScheduleReport::HoleTable, {}},
        {tr("7. Duplicate slot numbers"), AutoScheduleReport::ScheduleTable, {}},
    };
}

AutoScheduleVerifyModule::~AutoScheduleVerifyModule()
{
    stopAndWait();
}

void AutoScheduleVerifyModule::preparation()
{
    IAutoScheduleModule::preparation();
    setResultSchedule(getSourceSchedule());
    AreaList areas;
    const QSet<QString> areaUids = takeScheduleAreas(areas, getResultSchedule());
    setAreas(areas);
    loadCoverage(areaUids);
    loadAnchors(areaUids, getResultSchedule());
    if (Document *document = getDocument()) {
        m_run.maxLength1D = document->getCoverageModel()->getMaxConnectorLength1D();
        m_run.maxLength2D = document->getCoverageModel()->getMaxConnectorLength2D();
    }
    emit LabelChanged(makeLabel());
}

QString AutoScheduleVerifyModule::getStartText() const
{
    return tr("Verify");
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

QString AutoScheduleVerifyModule::slotCodeLabel(qint64 code)
{
    // Rounded down, so that the codes of a negative slot number read as that number too.
    const qint64 number = code >= 0 ? code / 2 : -((-code + 1) / 2);
    const bool sectionA = code - 2 * number == 0;
    return QStringLiteral("%1%2").arg(number).arg(sectionA ? QLatin1Char('A') : QLatin1Char('B'));
}

int AutoScheduleVerifyModule::calcLength(const Anchor *a, const Anchor *b) const
{
    if (!a || !b)
        return 0;
    const double dx = a->getDouble(QStringLiteral("loc_x")) - b->getDouble(QStringLiteral("loc_x"));
    const double dy = a->getDouble(QStringLiteral("loc_y")) - b->getDouble(QStringLiteral("loc_y"));
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= 0))
        return 0;
    if (length >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(length);
}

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
    runOnGuiThread([this] {
        RunData data;
        TDOASchedule *schedule = findLive(getResultSchedule());
        data.schedule = std::make_unique<TDOASchedule>(schedule);
        Document *document = getDocument();
        const NodesModel *nodes = document ? document->getNodesModel() : nullptr;
        const QHash<QString, Anchor> &table = getAnchors();
        data.anchors.reserve(table.size());
        data.associated.reserve(table.size());
        for (auto entry = table.constBegin(); entry != table.constEnd(); ++entry) {
            // Assignment takes the bag alone: the copy never reaches another item.
            Anchor anchor;
            anchor = entry.value();
            data.anchorIndex.insert(entry.key(), data.anchors.size());
            data.anchors.append(anchor);
            const Anchor *live = nodes ? nodes->findAnchorByUID(entry.key()) : nullptr;
            data.associated.append(live && live->getChildNode());
        }
        if (nodes) {
            const QList<Anchor *> all = nodes->getAnchors();
            data.projectAnchors.reserve(all.size());
            for (const Anchor *live : all) {
                Anchor anchor;
                anchor = *live;
                data.projectAnchors.append(anchor);
            }
        }
        data.layers = getLayers();
        if (document) {
            data.maxLength1D = document->getCoverageModel()->getMaxConnectorLength1D();
            data.maxLength2D = document->getCoverageModel()->getMaxConnectorLength2D();
            data.fromFile = document->isLoadFromFile();
        }
        m_run = std::move(data);
    });
}

int AutoScheduleVerifyModule::findAnchor(const QString &uid) const
{
    if (uid.isEmpty())
        return -1;
    return m_run.anchorIndex.value(uid, -1);
}

void AutoScheduleVerifyModule::run()
{
    takeRunData();
    for (Result &result : m_results)
        result.blocks.clear();

    const int n = m_run.schedule->getItems().size();
    const int a = m_run.anchors.size();
    const int c = m_run.layers.size();
    beginRun(7 * n + 3 * a + 2 * c);
    if (!isStopped()) {
        using Rule = bool (AutoScheduleVerifyModule::*)(Result &);
        const Rule rules[] = {&AutoScheduleVerifyModule::checkStandardRules_1,
                              &AutoScheduleVerifyModule::checkCoverageSegments_2,
                              &AutoScheduleVerifyModule::checkCoverageAnchors_3,
                              &AutoScheduleVerifyModule::checkAnchorsByConnectors_4,
                              &AutoScheduleVerifyModule::checkDuplicateInSchedule_5,
                              &AutoScheduleVerifyModule::checkBreakInSlotNumbering_6,
                              &AutoScheduleVerifyModule::checkDuplicateSlotNumbers_7};
        for (int i = 0; i < m_results.size(); ++i) {
            if ((this->*rules[i])(m_results[i]))
                break;
        }
    }
    endRun(false);
}

bool AutoScheduleVerifyModule::checkStandardRules_1(Result &result)
{
    emit TopicChanged(result.title);
    TDOASchedule &schedule = *m_run.schedule;
    const QList<TDOAScheduleItem *> &items = schedule.getItems();

    QHash<QString, int> uses;
    for (const TDOAScheduleItem *item : items) {
        const QString source = item->getString(kSrcUid);
        const QString destination = item->getString(kDstUid);
        ++uses[source];
        if (destination != source)
            ++uses[destination];
        passStep();
        if (isStopped())
            return true;
    }

    const QString lengthText1D = tr("Connector length exceeds maximum length for 1D (%1m)").arg(m_run.maxLength1D / 1000);
    const QString lengthText2D = tr("Connector length exceeds maximum length for 2D (%1m)").arg(m_run.maxLength2D / 1000);
    for (int i = 0; i < items.size(); ++i) {
        const TDOAScheduleItem *item = items.at(i);
        const QString sourceUid = item->getString(kSrcUid);
        const QString destinationUid = item->getString(kDstUid);
        const int sourceIndex = findAnchor(sourceUid);
        const int destinationIndex = findAnchor(destinationUid);
        const Anchor *source = sourceIndex < 0 ? nullptr : &m_run.anchors.at(sourceIndex);
        const Anchor *destination = destinationIndex < 0 ? nullptr : &m_run.anchors.at(destinationIndex);
        const int dimension = item->getDimension();
        Block block;

        // Whether the end's anchor exists and, in a server project, has an active radio node.
        const auto checkAnchor = [&](int index, const QString &missing, const QString &unassociated,
                                     const QString &inactive) {
            if (index < 0) {
                block.errors.append(missing);
            } else if (!m_run.fromFile) {
                if (!m_run.associated.at(index))
                    block.warnings.append(unassociated);
                else if (m_run.anchors.at(index).isInactive())
                    block.warnings.append(inactive);
            }
        };
        checkAnchor(sourceIndex, tr("The Source refers to a non-existent anchor"),
                    tr("The Source refers to a non-associated anchor"), tr("The Source refers to an inactive anchor"));
        if (isStopped())
            return true;
        checkAnchor(destinationIndex, tr("The Destination refers to a non-existent anchor"),
                    tr("The Destination refers to a non-associated anchor"),
                    tr("The Destination refers to an inactive anchor"));
        if (isStopped())
            return true;
        if (sourceUid == destinationUid && dimension != 0)
            block.errors.append(tr("The Source and Destination are the same if the Dimension is not zero"));
        if (sourceUid != destinationUid && dimension == 0)
            block.errors.append(tr("The Source and Destination are not the same if the Dimension is zero"));
        if (isStopped())
            return true;

        if (source && destination && sourceIndex != destinationIndex
            && source->getString(kSubLocationUid) != destination->getString(kSubLocationUid))
            block.warnings.append(tr("Source and Destination in different areas"));
        const int length = calcLength(source, destination);
        if (dimension == 1 && length > m_run.maxLength1D)
            block.warnings.append(lengthText1D);
        if (dimension == 2 && length > m_run.maxLength2D)
            block.warnings.append(lengthText2D);
        if (uses.value(sourceUid) > kMaxUses)
            block.errors.append(tr("The Source is used in more than 10 connectors"));
        if (uses.value(destinationUid) > kMaxUses)
            block.errors.append(tr("The Destination is used in more than 10 connectors"));

        const int margin = item->getInt(kMargin);
        if (dimension == 0 && margin > kMaxMargin0D)
            block.errors.append(tr("Margin exceeds the permissible value (30m)"));
        else if (dimension == 1 && margin > kMaxMargin1D)
            block.errors.append(tr("Margin exceeds the permissible value (15m)"));
        else if (dimension >= 2 && margin > kMaxMargin2D)
            block.errors.append(tr("Margin exceeds the permissible value (50m)"));
        else if (dimension <= 1 && margin < kMinMargin)
            block.errors.append(tr("Margin is unacceptably low(1m)"));
        if (margin % kMarginStep != 0)
            block.warnings.append(tr("The Margin is not proportional to 25cm"));

        if (!block.warnings.isEmpty() || !block.errors.isEmpty()) {
            block.items.append(Item::createItem(schedule, i));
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
    if (layers.isEmpty())
        return isStopped();

    QList<QPolygon> polygons1D;
    QList<QPolygon> polygons2D;
    for (const CoverageLayer &layer : layers) {
        if (isStopped())
            break;
        passStep();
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
        if (!isAnchorInPolygons(&anchor, polygons1D) && !isAnchorInPolygons(&anchor, polygons2D))
            block.items.append(Item{&anchor, {}});
    }
    if (!block.items.isEmpty()) {
        block.warningCount = block.items.size();
        result.blocks.append(block);
    }
    return isStopped();
}

bool AutoScheduleVerifyModule::checkCoverageAnchors_3(Result &result)
{
    emit TopicChanged(result.title);
    QList<CoverageLayer> &layers = m_run.layers;
    if (layers.isEmpty())
        return isStopped();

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
        if (layer.getExclusion())
            continue;
        const QString type = layer.getType();
        int found = 0;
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
        block.items.append(Item{&layer, {{kCount, found}}});
    }
    if (!block.items.isEmpty()) {
        block.warningCount = block.items.size();
        result.blocks.append(block);
    }
    return isStopped();
}

bool AutoScheduleVerifyModule::checkAnchorsByConnectors_4(Result &result)
{
    emit TopicChanged(result.title);
    QSet<QString> used;
    for (const TDOAScheduleItem *item : m_run.schedule->getItems()) {
        if (isStopped())
            break;
        passStep();
        used.insert(item->getString(kSrcUid));
        used.insert(item->getString(kDstUid));
    }

    Block block;
    for (Anchor &anchor : m_run.anchors) {
        if (isStopped())
            break;
        passStep();
        if (!used.contains(anchor.getUID()))
            block.items.append(Item{&anchor, {}});
    }
    if (!block.items.isEmpty()) {
        block.warningCount = block.items.size();
        result.blocks.append(block);
    }
    return isStopped();
}

bool AutoScheduleVerifyModule::checkDuplicateInSchedule_5(Result &result)
{
    emit TopicChanged(result.title);
    TDOASchedule &schedule = *m_run.schedule;
    const QList<TDOAScheduleItem *> &items = schedule.getItems();

    // The positions of the connectors of each pair of anchors, the pairs in the order of
    // their first connector. The pair is kept as two texts: joined into one, "A"-"BC" and
    // "AB"-"C" would read as the same pair.
    QHash<QPair<QString, QString>, int> groupOf;
    QVector<QVector<int>> groups;
    for (int i = 0; i < items.size(); ++i) {
        if (isStopped())
            break;
        passStep();
        const TDOAScheduleItem *item = items.at(i);
        const auto key = anchorPair(item->getString(kSrcUid), item->getString(kDstUid));
        const auto found = groupOf.constFind(key);
        if (found == groupOf.constEnd()) {
            groupOf.insert(key, groups.size());
            groups.append(QVector<int>{i});
        } else {
            groups[found.value()].append(i);
        }
    }

    for (const QVector<int> &positions : qAsConst(groups)) {
        if (positions.size() < 2)
            continue;
        Block block;
        for (const int position : positions)
            block.items.append(Item::createItem(schedule, position));
        block.warnings.append(QString());
        result.blocks.append(block);
    }
    setStep(getStep() + items.size());
    return isStopped();
}

bool AutoScheduleVerifyModule::checkBreakInSlotNumbering_6(Result &result)
{
    emit TopicChanged(result.title);
    const QList<TDOAScheduleItem *> &items = m_run.schedule->getItems();

    // Codes in 64 bits: 2n + 1 of a slot number near the top of the int range does not fit.
    std::vector<qint64> codes;
    codes.reserve(2 * size_t(items.size()) + 1);
    codes.push_back(-1);
    bool sectioned = false;
    qint64 highestSectioned = std::numeric_limits<qint64>::min();
    for (const TDOAScheduleItem *item : items) {
        const qint64 code = 2 * qint64(item->getSlotNumber());
        const QChar section = item->getSlotSection();
        if (section.isNull()) {
            codes.push_back(code);
            codes.push_back(code + 1);
        } else if (section == QLatin1Char('A') || section == QLatin1Char('B')) {
            const qint64 sectionCode = section == QLatin1Char('A') ? code : code + 1;
            codes.push_back(sectionCode);
            sectioned = true;
            highestSectioned = std::max(highestSectioned, sectionCode);
        }
        passStep();
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    Block block;
    for (size_t k = 1; k < codes.size(); ++k) {
        const qint64 first = codes[k - 1] + 1;
        const qint64 last = codes[k] - 1;
        if (first > last)
            continue;
        if (first == last) {
            // A lone free half above the last sectioned connector is no break.
            if (sectioned && first <= highestSectioned)
                block.warnings.append(tr("Unused slot number: %1").arg(slotCodeLabel(first)));
            continue;
        }
        // A text lists a bounded number of codes: one far slot number must not put millions
        // of them on one line.
        QStringList listed;
        for (qint64 code = first; code <= last && listed.size() < MaxListedCodes; ++code)
            listed.append(slotCodeLabel(code));
        QString list = listed.join(QStringLiteral(", "));
        if (last - first + 1 > MaxListedCodes)
            list += QStringLiteral(", \u2026");
        block.warnings.append(tr("Unused slot numbers in the range: %1 - %2 (%3)")
                                      .arg(slotCodeLabel(first), slotCodeLabel(last), list));
    }
    if (!block.warnings.isEmpty())
        result.blocks.append(block);
    return isStopped();
}

bool AutoScheduleVerifyModule::checkDuplicateSlotNumbers_7(Result &result)
{
    emit TopicChanged(result.title);
    const int base = getStep();
    QList<Anchor *> anchors;
    anchors.reserve(m_run.projectAnchors.size());
    for (Anchor &anchor : m_run.projectAnchors)
        anchors.append(&anchor);
    const DuplicateSlotNumbersChecker checker(*m_run.schedule, anchors, getRadius(), [this, base](int done, int) {
        setStep(base + done);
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
    const NodesModel *nodes = document->getNodesModel();
    QList<Block> result = blocks;
    for (Block &block : result) {
        for (Item &item : block.items) {
            if (Anchor *live = nodes->findAnchorByUID(static_cast<const Anchor *>(item.object)->getUID()))
                item.object = live;
        }
    }
    return result;
}

bool AutoScheduleVerifyModule::showResult(QWidget *parent)
{
    if (isStopped())
        return true;

    auto *report = new AutoScheduleReport(parent);
    const auto limitRow = [this](const QString &title, int value) {
        return QStringList{makeCell(title, 0), makeCell(makePart(value, true), 0)};
    };
    const QString label = makeLabel()
                          + makeTable({{QStringLiteral("<p/>")},
                                       limitRow(tr("Maximum length of 1D connector (m):"), m_run.maxLength1D / 1000),
                                       limitRow(tr("Maximum length of 2D connector (m):"), m_run.maxLength2D / 1000),
                                       limitRow(tr("Minimum radius (m):"), getRadius())});
    report->addLabel(label);
    for (const Result &result : qAsConst(m_results)) {
        report->addTable(result.title, result.type,
                         result.type == AutoScheduleReport::AnchorTable ? liveAnchors(result.blocks) : result.blocks);
    }
    report->prepareHtml();
    report->show();
    return true;
}
