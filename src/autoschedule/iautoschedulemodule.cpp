/*
 * Gives schedule calculations a worker thread and the services around it: a pinned document, the
 * areas, layers and anchors to work on, HTML labels, throttled progress and the handling of the
 * result schedule. preparation() fixes the document, the load methods fill the member collections,
 * and the label methods read those collections, so they show only what was loaded before. On the
 * worker, beginRun() resets the step counters that passStep() and setStep() advance, and endRun()
 * sends what is still held back. Document access from the worker goes through runOnGuiThread(),
 * which blocks it until the application's thread has done the work. Stopping is cooperative:
 * stop() sets a flag that long loops poll.
 */
#include "autoschedule/iautoschedulemodule.h"

#include "autoschedule/schedulerenumberer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/location.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kSubLocationUid = QStringLiteral("sublocation_uid");
const QString kName = QStringLiteral("name");
const QString kDefault = QStringLiteral("default");

QPoint anchorPoint(const Anchor *anchor)
{
    return QPoint(anchor->getInt(QStringLiteral("loc_x")), anchor->getInt(QStringLiteral("loc_y")));
}

} // namespace

// The callback captures this, so it may be called only while the module lives.
IAutoScheduleModule::IAutoScheduleModule(QObject *parent)
    : QThread(parent)
    , m_running(this, [this] { stop(); })
{
}

// Destroying a QThread that still runs aborts the program, hence the wait. Members of a subclass
// are already gone here, so a subclass whose run() uses its own members has to end the run in its
// own destructor.
IAutoScheduleModule::~IAutoScheduleModule()
{
    stopAndWait();
}

// Pins the current document and its selected schedule, so a later switch to another document does
// not redirect the module. m_prepared is set even when no document is open: getDocument() then
// keeps giving null instead of picking up one opened afterwards.
void IAutoScheduleModule::preparation()
{
    m_document = DocumentsManager::Instance()->getCurrentDocument();
    m_prepared = true;
    m_sourceSchedule = m_document ? m_document->getTDOAModel()->getSelectedSchedule() : nullptr;
}

void IAutoScheduleModule::completion(bool accepted)
{
    Q_UNUSED(accepted)
}

bool IAutoScheduleModule::showResult(QWidget *parent)
{
    Q_UNUSED(parent)
    return false;
}

QString IAutoScheduleModule::getTitle() const
{
    return tr("Auto-schedule");
}

QString IAutoScheduleModule::getStartText() const
{
    return QString();
}

bool IAutoScheduleModule::isAutoStart() const
{
    return false;
}

bool IAutoScheduleModule::hasAdjustments() const
{
    return true;
}

bool IAutoScheduleModule::hasVariables() const
{
    return false;
}

// The flag is cleared before the thread starts, not inside the run: a stop left from the previous
// run cannot end this one, and a stop() arriving right after start() is not wiped out.
void IAutoScheduleModule::startRun(QThread::Priority priority)
{
    m_stop.store(false, std::memory_order_release);
    start(priority);
}

void IAutoScheduleModule::stop()
{
    m_stop.store(true, std::memory_order_release);
}

bool IAutoScheduleModule::isStopped() const
{
    return m_stop.load(std::memory_order_acquire);
}

// Waits in an event loop instead of blocking at once, because the worker may be inside
// runOnGuiThread(), which returns only when the application's thread handles events; a bare wait()
// there would deadlock. Other events are handled meanwhile too, so the caller must expect to be
// re-entered.
void IAutoScheduleModule::waitForFinished()
{
    // A thread cannot wait for its own end.
    if (QThread::currentThread() == this)
        return;
    QEventLoop loop;
    connect(this, &QThread::finished, &loop, &QEventLoop::quit);
    // Connected first, so a run that ends now still leaves the loop.
    if (isRunning())
        loop.exec();
    // Past its finished signal the thread makes no more calls to the GUI thread.
    wait();
}

// The stop request goes first, so the wait lasts until the run next checks isStopped() rather than
// until its work is complete.
void IAutoScheduleModule::stopAndWait()
{
    stop();
    waitForFinished();
}

Document *IAutoScheduleModule::getDocument() const
{
    if (m_prepared)
        return m_document.data();
    return DocumentsManager::Instance()->getCurrentDocument();
}

// Returns the uids of the areas under the current place and appends an (area name, site name) pair
// for the labels. A place that is neither a site nor an area gives an empty set. The list is not
// cleared here, unlike in takeScheduleAreas().
QSet<QString> IAutoScheduleModule::loadCurrentAreas(AreaList &areas) const
{
    QSet<QString> result;
    Document *document = getDocument();
    if (!document)
        return result;
    IProperties *place = document->getPlaceModel()->getCurrentPlace();
    if (auto *site = dynamic_cast<Location *>(place)) {
        result = site->getChildrenUIDs();
        for (const SubLocation *area : site->getSubLocations()) {
            // Only the label list is filtered by the place model; the returned set keeps every
            // child uid of the site, so it can hold more entries than the list.
            if (area && result.contains(area->getUID())
                && document->getPlaceModel()->findSubLocationByUID(area->getUID()))
                areas.append({area->getName(), site->getName()});
        }
    } else if (auto *area = dynamic_cast<SubLocation *>(place)) {
        result.insert(area->getUID());
        const auto *site = dynamic_cast<const Location *>(area->parent());
        areas.append({area->getName(), site ? site->getName() : QString()});
    }
    return result;
}

// Collects the areas of the anchors at both ends of the schedule's connectors. With connectors A-B
// and B-C, A and B in area X and C in Y, A adds X, B adds nothing, the second B is skipped as
// seen, and C adds Y: the order is X, Y. Ends whose anchor is not found are ignored.
QSet<QString> IAutoScheduleModule::takeScheduleAreas(AreaList &areas, TDOASchedule *schedule) const
{
    areas.clear();
    QSet<QString> result;
    Document *document = getDocument();
    if (!document || !schedule)
        return result;
    const NodesModel *nodes = document->getNodesModel();
    QSet<QString> seen;
    QStringList order; // the areas in the order the connectors reach them, for a steady label
    for (const TDOAScheduleItem *item : schedule->getItems()) {
        for (const QString &key : {kSrcUid, kDstUid}) {
            const QString uid = item->getString(key);
            if (seen.contains(uid))
                continue;
            const Anchor *anchor = nodes->findAnchorByUID(uid);
            if (!anchor)
                continue;
            seen.insert(uid);
            const QString area = anchor->getString(kSubLocationUid);
            if (!result.contains(area)) {
                result.insert(area);
                order.append(area);
            }
        }
    }
    const PlaceModel *places = document->getPlaceModel();
    for (const QString &uid : qAsConst(order)) {
        const SubLocation *area = places->findSubLocationByUID(uid);
        if (!area) {
            // The area's uid stays in the returned set although the place model does not know it,
            // so the list and the set have equally many entries.
            areas.append({tr("Unknown"), QStringLiteral("?")});
            continue;
        }
        const auto *site = dynamic_cast<const Location *>(area->parent());
        areas.append({area->getName(), site ? site->getName() : QStringLiteral("?")});
    }
    return result;
}

// Sorts the non-excluded layers of the given areas by type. It adds to the member lists without
// emptying them, so a layer is held once only if the lists start out empty.
void IAutoScheduleModule::loadCoverage(const QSet<QString> &areas)
{
    Document *document = getDocument();
    if (!document)
        return;
    for (const CoverageLayer *layer : document->getCoverageModel()->getAllLayers()) {
        if (!areas.contains(layer->getAreaUID()) || layer->getExclusion())
            continue;
        // Kept whatever its type. A layer of another type is in this list alone and does not show
        // in getLabelCoverage(), which counts the three typed lists.
        m_layers.append(*layer);
        const QString type = layer->getType();
        if (type == QLatin1String("0D"))
            m_layers0D.append(*layer);
        else if (type == QLatin1String("1D"))
            m_layers1D.append(*layer);
        else if (type == QLatin1String("2D"))
            m_layers2D.append(*layer);
    }
}

// Replaces the anchors of an earlier load. They are cleared before the document is looked up, so
// without a document none remain.
void IAutoScheduleModule::loadAnchors(const QSet<QString> &areas, TDOASchedule *schedule)
{
    Q_UNUSED(schedule)
    m_anchors.clear();
    Document *document = getDocument();
    if (!document)
        return;
    for (const Anchor *anchor : document->getNodesModel()->getAnchors(areas))
        m_anchors.insert(anchor->getUID(), *anchor);
}

// Each polygon is tested on its own, so a point in two overlapping polygons still counts as
// inside. Within one polygon the odd-even rule holds: a region its outline encloses twice is
// outside.
bool IAutoScheduleModule::isAnchorInPolygons(const Anchor *anchor, const QList<QPolygon> &polygons) const
{
    if (!anchor)
        return false;
    const QPoint point = anchorPoint(anchor);
    for (const QPolygon &polygon : polygons) {
        if (polygon.containsPoint(point, Qt::OddEvenFill))
            return true;
    }
    return false;
}

// Counts the points in the circle, its border included, but stops at n: with n = 2 and five points
// inside it returns 2. The result answers "at least n?" and is a full count only while it is below
// n.
int IAutoScheduleModule::hasCirclePoints(const Circle &circle, const QList<QPoint> &points, int n) const
{
    int count = 0;
    for (const QPoint &point : points) {
        const double dx = double(point.x()) - circle.x;
        const double dy = double(point.y()) - circle.y;
        if (std::sqrt(dx * dx + dy * dy) <= circle.radius && ++count >= n)
            return count;
    }
    return count;
}

// Capped at n in the same way as hasCirclePoints(), with the odd-even rule deciding what is
// inside.
int IAutoScheduleModule::hasPolygonPoints(const QPolygon &polygon, const QList<QPoint> &points, int n) const
{
    int count = 0;
    for (const QPoint &point : points) {
        if (polygon.containsPoint(point, Qt::OddEvenFill) && ++count >= n)
            return count;
    }
    return count;
}

// The result has three entries even for a null schedule, which lets getLabelConnectors() index it
// unchecked. Connectors with a dimension outside 0 to 2 are left out.
QList<int> IAutoScheduleModule::calcSlots(TDOASchedule *schedule) const
{
    QList<int> counts{0, 0, 0};
    if (!schedule)
        return counts;
    for (const TDOAScheduleItem *item : schedule->getItems()) {
        const int dimension = item->getDimension();
        if (dimension >= 0 && dimension <= 2)
            ++counts[dimension];
    }
    return counts;
}

// The search starts from 0, so a null or empty schedule gives 0 and negative numbers never show.
int IAutoScheduleModule::calcMaxNumber(TDOASchedule *schedule) const
{
    int max = 0;
    if (!schedule)
        return max;
    for (const TDOAScheduleItem *item : schedule->getItems())
        max = qMax(max, item->getSlotNumber());
    return max;
}

QString IAutoScheduleModule::makeLabel() const
{
    return QString();
}

QString IAutoScheduleModule::makeTable(const QList<QStringList> &rows) const
{
    QString html = QStringLiteral("<table>");
    for (const QStringList &row : rows)
        html += QStringLiteral("\n\t<tr>") + row.join(QString()) + QStringLiteral("</tr>");
    html += QStringLiteral("\n</table>\n");
    return html;
}

QString IAutoScheduleModule::makeCell(const QString &text, int indent) const
{
    if (text.isEmpty())
        return QStringLiteral("<td/>");
    QString html = QStringLiteral("<td");
    if (indent > 0)
        html += QStringLiteral(" style = \"padding-left: %1em;\"").arg(indent);
    // The text is joined on after arg() has run, so a "%1" inside it stays as it is.
    html += QLatin1Char('>') + text + QStringLiteral("</td>");
    return html;
}

QString IAutoScheduleModule::makePart(const QString &text, bool bold) const
{
    return bold ? QStringLiteral("<b>") + text + QStringLiteral("</b>") : text;
}

QString IAutoScheduleModule::makePart(int value, bool bold) const
{
    return makePart(QString::number(value), bold);
}

namespace {

// ", 0D - n, 1D - n, 2D - n" for the counts above 0, without the leading separator; "-"
// when all are 0.
QString dimensionCounts(int count0D, int count1D, int count2D)
{
    // Each part brings its own leading separator, so no part needs to know whether another came
    // before. Counts 0, 3, 2 build ", 1D - 3, 2D - 2", which is cut to "1D - 3, 2D - 2".
    QString text;
    if (count0D > 0)
        text += IAutoScheduleModule::tr(", 0D - %1").arg(count0D);
    if (count1D > 0)
        text += IAutoScheduleModule::tr(", 1D - %1").arg(count1D);
    if (count2D > 0)
        text += IAutoScheduleModule::tr(", 2D - %1").arg(count2D);
    // Cuts exactly two characters, so translations of the parts must keep the comma and space in
    // front.
    return text.isEmpty() ? QStringLiteral("-") : text.mid(2);
}

} // namespace

QStringList IAutoScheduleModule::getLabelSchedule(TDOASchedule *schedule) const
{
    QString value = QStringLiteral("-");
    if (schedule) {
        value = makePart(schedule->getString(kName), true);
        if (schedule->getBool(kDefault))
            value += tr(" (default)");
    } else {
        value = makePart(value, true);
    }
    return {makeCell(tr("Schedule:"), 0), makeCell(value, 1)};
}

// Takes the site of the first area only, even if the listed areas belong to several sites.
QStringList IAutoScheduleModule::getLabelSite() const
{
    const QString site = m_areas.isEmpty() ? QStringLiteral("-") : m_areas.first().second;
    return {makeCell(tr("Site:"), 0), makeCell(makePart(site, true), 1)};
}

QStringList IAutoScheduleModule::getLabelAreas() const
{
    QStringList names;
    for (const auto &area : m_areas)
        names.append(area.first);
    const QString value = names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", "));
    return {makeCell(tr("Areas:"), 0), makeCell(makePart(value, true), 1)};
}

QStringList IAutoScheduleModule::getLabelCoverage() const
{
    const QString value = dimensionCounts(m_layers0D.size(), m_layers1D.size(), m_layers2D.size());
    return {makeCell(tr("Coverage segments:"), 0), makeCell(makePart(value, true), 1)};
}

QStringList IAutoScheduleModule::getLabelAnchors() const
{
    const QString value = m_anchors.isEmpty() ? makePart(QStringLiteral("-"), true)
                                              : makePart(m_anchors.size(), true);
    return {makeCell(tr("Anchors:"), 0), makeCell(value, 1)};
}

QStringList IAutoScheduleModule::getLabelConnectors(TDOASchedule *schedule) const
{
    const QList<int> counts = calcSlots(schedule);
    const QString value = dimensionCounts(counts.at(0), counts.at(1), counts.at(2));
    return {makeCell(tr("Connectors:"), 0), makeCell(makePart(value, true), 1)};
}

// A null schedule shows "-", while one without connectors shows 0.
QStringList IAutoScheduleModule::getLabelMaxNumber(TDOASchedule *schedule) const
{
    const QString value = schedule ? makePart(calcMaxNumber(schedule), true) : makePart(QStringLiteral("-"), true);
    return {makeCell(tr("Original max. slot number:"), 0), makeCell(value, 1)};
}

// Returns only after the work is done, so the work may capture the caller's locals by reference.
// On the application's own thread it is called directly, since a blocking queued call to the same
// thread would deadlock.
void IAutoScheduleModule::runOnGuiThread(const std::function<void()> &work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        work();
    else
        QMetaObject::invokeMethod(application, work, Qt::BlockingQueuedConnection);
}

// Calls the model on the calling thread, without runOnGuiThread(). The schedule is inserted before
// it is selected, so the model already holds it when the selection changes.
void IAutoScheduleModule::insertResultSchedule(TDOASchedule *schedule)
{
    Document *document = getDocument();
    if (!document || !schedule)
        return;
    // Provisional before the model announces it: the auto-save the announcement leads to
    // already leaves it out.
    schedule->setProvisional(true);
    TDOAModel *model = document->getTDOAModel();
    model->insertSchedule(schedule);
    model->selectSchedule(schedule);
    m_resultSchedule = schedule;
}

// Does nothing the second time, as the schedule is then no longer provisional. The flag is cleared
// before the change is announced, so whoever reacts to the signal already sees the schedule as a
// kept one.
void IAutoScheduleModule::keepResultSchedule()
{
    Document *document = getDocument();
    TDOASchedule *result = findLive(m_resultSchedule);
    if (!document || !result || !result->isProvisional())
        return;
    result->setProvisional(false);
    document->getTDOAModel()->emitTDOAchanged();
}

// Compares the pointer with those the model lists and never reads through it, so the pointer to a
// deleted schedule may be passed. The answer holds only until the model changes, which is why
// worker code calls this and uses the result inside one runOnGuiThread() call.
TDOASchedule *IAutoScheduleModule::findLive(TDOASchedule *schedule) const
{
    Document *document = getDocument();
    if (!schedule || !document || !document->getTDOAModel()->getAllSchedules().contains(schedule))
        return nullptr;
    return schedule;
}

QString IAutoScheduleModule::takeLabel()
{
    QString label;
    runOnGuiThread([&] { label = makeLabel(); });
    return label;
}

void IAutoScheduleModule::beginRun(int maximum)
{
    // A null string, as opposed to an empty one, asks the other overload to build the label
    // itself.
    beginRun(maximum, QString());
}

void IAutoScheduleModule::beginRun(int maximum, const QString &label)
{
    emit Started(maximum);
    m_step = 0;
    m_publishedStep = 0;
    m_stepPending = false;
    // The smallest advance worth a signal. For a maximum below ProgressResolution the division
    // gives 0, which is raised to 1, and then every step is published.
    m_stepQuantum = std::max(1, maximum / ProgressResolution);
    emit LabelChanged(label.isNull() ? takeLabel() : label);
}

// With counted false it only flushes the progress and reports the end. Otherwise the label and the
// highest slot number are refreshed too, also after a stopped run, which itself is not added to
// the run count.
void IAutoScheduleModule::endRun(bool counted)
{
    // The last steps may have been too few to reach the quantum; without this the progress would
    // stay short of its final value.
    if (m_stepPending) {
        m_stepPending = false;
        emit StepPassed(m_step);
    }
    emit Finished();
    if (!counted)
        return;
    if (!isStopped())
        m_runCount.fetch_add(1, std::memory_order_acq_rel);
    emit LabelChanged(takeLabel());
    int number = 0;
    bool hasResult = false;
    runOnGuiThread([&] {
        if (TDOASchedule *result = findLive(m_resultSchedule)) {
            number = result->getMaxNumber();
            hasResult = true;
        }
    });
    if (hasResult)
        emit NumberChanged(number);
}

// Works in three stages: the renumberer is created on the application's thread, calculates on the
// calling thread so the interface stays responsive, and writes the slots back on the application's
// thread.
void IAutoScheduleModule::renumberResultSchedule(const std::function<void(int)> &progress)
{
    std::unique_ptr<ScheduleRenumberer> renumberer;
    QThread *caller = QThread::currentThread();
    runOnGuiThread([&] {
        if (TDOASchedule *result = findLive(m_resultSchedule)) {
            renumberer = ScheduleRenumberer::create(result, getDocument());
            // It works, reports and dies on the calling thread.
            if (renumberer)
                renumberer->moveToThread(caller);
        }
    });
    if (!renumberer)
        return;

    // A direct connection runs the callback inside calculate(), on the calling thread, without
    // needing an event loop. The percentage is computed in double, so done * 100 cannot overflow
    // int; 3 of 8 gives 37.5 and is reported as 37.
    connect(renumberer.get(), &ScheduleRenumberer::Updated, renumberer.get(),
            [&progress](int total, int done) { progress(int(done * 100.0 / total)); }, Qt::DirectConnection);
    renumberer->setStopCheck([this] { return isStopped(); });
    // Stopped half way, the schedule keeps the slots it had.
    if (!renumberer->calculate(m_radius))
        return;

    // The schedule is looked up again because it may have been removed during the calculation. For
    // the same reason the renumberer receives the connectors present now before it assigns slots.
    runOnGuiThread([&] {
        Document *document = getDocument();
        TDOASchedule *result = findLive(m_resultSchedule);
        if (!document || !result)
            return;
        renumberer->retainItems(result->getItems());
        renumberer->assignSlots();
        TDOAModel *model = document->getTDOAModel();
        for (TDOAScheduleItem *item : result->getItems())
            model->updateScheduleItem(item);
    });
}

// Stands in for real work by sleeping 5 ms per step, so 200 steps take about a second. It signals
// each step directly, past the throttling of publishStep(), and returns true if a stop was
// requested.
bool IAutoScheduleModule::imitation(int count, const QString &topic)
{
    emit TopicChanged(topic);
    for (int i = 0; i < count; ++i) {
        if (isStopped())
            break;
        QThread::msleep(5);
        emit StepPassed(m_step);
        ++m_step;
    }
    return isStopped();
}

void IAutoScheduleModule::passStep()
{
    ++m_step;
    publishStep();
}

void IAutoScheduleModule::setStep(int value)
{
    m_step = value;
    publishStep();
}

// Holds back signals until the step has moved by a full quantum since the last one sent. With a
// quantum of 10, steps 1 to 9 are only marked pending and step 10 is sent. The absolute difference
// lets a large step back through setStep() be published as well.
void IAutoScheduleModule::publishStep()
{
    if (m_stepQuantum > 1 && std::abs(m_step - m_publishedStep) < m_stepQuantum) {
        m_stepPending = true;
        return;
    }
    m_publishedStep = m_step;
    m_stepPending = false;
    emit StepPassed(m_step);
}

// Builds two separate tables, so the columns of one do not affect the widths in the other; the
// empty last row of the first leaves a gap between them. It reads the schedule directly, so a
// worker should reach it through takeLabel().
QString IAutoScheduleModule::makeScheduleLabel(TDOASchedule *schedule) const
{
    return makeTable({getLabelSchedule(schedule), getLabelSite(), getLabelAreas(), {makeCell(QString(), 0)}})
        + makeTable({getLabelCoverage(), getLabelAnchors(), getLabelConnectors(schedule), getLabelMaxNumber(schedule)});
}
