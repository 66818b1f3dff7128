/*
 * Simulates how nodes download and run firmware. Writing a node's "ota_fw" parameter starts a
 * download: with the address "0000" the node requests its pages one by one on the stream and takes
 * them from command frames, while with a neighbour's address it copies a page on a tick once that
 * neighbour reports the whole image. Both ways meet in countPage, which keeps the page and
 * refreshes "ota_s"; an apply frame then turns a complete image into new version parameters.
 * Downloads and held pages are kept separately, so pages outlive the download that fetched them.
 * Timers carry a generation number and do nothing once their download was replaced or removed.
 */
#include "simserver/simotafleet.h"

#include "simserver/simnodes.h"
#include "simserver/simstream.h"

#include <QJsonArray>
#include <QTimer>

namespace {
const QString kOtaFw = QStringLiteral("ota_fw");
const QString kOtaStatus = QStringLiteral("ota_s");
// Special values of a target's "addr": "0000" makes the node request pages itself, "FFFF" (like an
// empty address) makes it neither request nor copy, and other values are looked up as a
// neighbour's MAC.
const QString kGateway = QStringLiteral("0000");
const QString kPassive = QStringLiteral("FFFF");
const QString kNoFirmware = QStringLiteral("00000000");
} // namespace

// Hooks the fleet into the nodes. The callbacks capture this object and SimNodes offers no way to
// unregister them, so the fleet has to live as long as the nodes may still call it.
SimOtaFleet::SimOtaFleet(SimState *state, SimStream *stream, SimNodes *nodes, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_stream(stream)
    , m_nodes(nodes)
{
    m_nodes->registerNodeParameterWrite(
        kOtaFw, [this](SimState::Project &project, const QString &mac, const QJsonValue &kept, QJsonObject &parameters) {
            return onOtaFwWritten(project, mac, kept, parameters);
        });
    m_nodes->registerFrameHandler([this](SimState::Project &project, const SimNodes::Frame &frame) {
        return onFrame(project, frame.command, frame.payloadHex, frame.mac);
    });
    m_nodes->registerTickHandler([this](qint64) { onTick(); });
}

// The MAC is upper-cased here and at each lookup, so letter case does not matter. No project is
// part of the key: the setting holds for that MAC in every project.
void SimOtaFleet::setPagingPaused(const QString &mac, bool paused)
{
    if (paused)
        m_paused.insert(mac.toUpper());
    else
        m_paused.remove(mac.toUpper());
}

void SimOtaFleet::setExtraDelayMs(const QString &mac, int ms)
{
    m_extraDelayMs.insert(mac.toUpper(), qMax(0, ms));
}

void SimOtaFleet::setNeighborStatusLagMs(const QString &mac, int ms)
{
    m_statusLagMs.insert(mac.toUpper(), qMax(0, ms));
}

// True while a download from a neighbour is younger than the lag set for its node. With a lag of
// 500, a download started at 10000 lags up to 10499; meanwhile its status reads 0 of 0 pages and
// onTick copies nothing.
bool SimOtaFleet::isLagging(const Download &download) const
{
    const int lag = m_statusLagMs.value(download.mac.toUpper(), 0);
    return lag > 0 && download.addr != kGateway && download.addr != kPassive && !download.addr.isEmpty()
           && m_state->nowMs() - download.startedMs < lag;
}

void SimOtaFleet::reset()
{
    m_pageSize = 256;
    m_repeatMs = 3000;
    // The counter goes on rather than back to zero, so a timer still running from before the reset
    // cannot match a download started later under the same key.
    ++m_generation;
    m_downloads.clear();
    m_held.clear();
    m_paused.clear();
    m_extraDelayMs.clear();
    m_statusLagMs.clear();
    m_hostImages.clear();
}

QString SimOtaFleet::liveKey(const QString &projectUid, const QString &mac)
{
    return projectUid + QLatin1Char('/') + mac.toUpper();
}

int SimOtaFleet::totalPages(const Download &download) const
{
    // Rounds up: with 256-byte pages, 1000 bytes give (1000 + 255) / 256 = 4 pages, 1024 also 4,
    // 1025 give 5. The sum is 64 bits wide so that a size near the int limit does not overflow.
    return download.size <= 0 ? 0 : int((qint64(download.size) + m_pageSize - 1) / m_pageSize);
}

// The pages a node holds of one exact image, created empty on first use. Git, crc, size and page
// size are all in the key, so writing the same target again resumes with the pages already held,
// while any difference starts from nothing.
QMap<int, QByteArray> &SimOtaFleet::heldPages(const QString &key, const Download &download)
{
    return m_held[key + QLatin1Char('/') + download.git.toUpper() + QLatin1Char('/') + download.crc.toUpper()
                  + QLatin1Char('/') + QString::number(download.size) + QLatin1Char('/')
                  + QString::number(m_pageSize)];
}

// Lowest page not yet held, or -1 when none is missing, which includes an image of size 0. The
// download must exist, because the lookup would otherwise insert an empty one.
int SimOtaFleet::firstMissingPage(const QString &key)
{
    const Download &download = m_downloads[key];
    const QMap<int, QByteArray> &held = heldPages(key, download);
    const int total = totalPages(download);
    for (int page = 0; page < total; ++page) {
        if (!held.contains(page))
            return page;
    }
    return -1;
}

QJsonObject SimOtaFleet::otaStatus(const QString &key) const
{
    const Download download = m_downloads.value(key);
    if (isLagging(download))
        return QJsonObject{{"crc", download.crc}, {"git", download.git}, {"p_r", 0}, {"p_t", 0}};
    const int total = totalPages(download);
    int received = 0;
    // The cast is needed because looking up pages may add an empty set to the store.
    for (int page : const_cast<SimOtaFleet *>(this)->heldPages(key, download).keys()) {
        if (page < total)
            ++received;
    }
    return QJsonObject{{"crc", download.crc}, {"git", download.git}, {"p_r", received}, {"p_t", total}};
}

QJsonValue SimOtaFleet::onOtaFwWritten(SimState::Project &project, const QString &mac, const QJsonValue &kept,
                                       QJsonObject &parameters)
{
    const QJsonObject target = kept.toObject();
    const QString key = liveKey(project.uid, mac);
    const QString git = target.value(QLatin1String("git")).toString();
    // A target without a git, or with the "no firmware" one, cancels the download. The held pages
    // and the last "ota_s" stay as they are.
    if (git == kNoFirmware || !target.contains(QLatin1String("git"))) {
        m_downloads.remove(key);
        return kept;
    }
    Download download;
    download.projectUid = project.uid;
    download.mac = mac;
    download.git = git;
    download.crc = target.value(QLatin1String("crc")).toString();
    download.size = target.value(QLatin1String("size")).toInt();
    download.addr = target.value(QLatin1String("addr")).toString().toUpper();
    download.generation = ++m_generation;
    download.startedMs = m_state->nowMs();
    // Replaces a running download of this node; the new generation makes the old one's pending
    // timers run out.
    m_downloads.insert(key, download);
    parameters.insert(kOtaStatus, otaStatus(key));

    // The write itself is stored and answered first; the status follows it.
    const QString projectUid = project.uid;
    const quint64 generation = download.generation;
    // Runs from the event loop, after the write has been completed. The project is looked up again
    // by uid, since the reference passed in may no longer be valid by then.
    QTimer::singleShot(0, this, [this, projectUid, mac, key, generation]() {
        if (SimState::Project *current = m_state->project(projectUid))
            m_nodes->reportParameters(*current, mac, {kOtaStatus});
        askNextPage(key, generation);
    });
    return kept;
}

// Requests the first missing page, and ends quietly for a stale generation or a download that is
// not fed through "0000". onFrame calls it after each accepted page, so one request leads to the
// next until nothing is missing.
void SimOtaFleet::askNextPage(const QString &key, quint64 generation)
{
    const auto it = m_downloads.constFind(key);
    if (it == m_downloads.constEnd() || it->generation != generation || it->addr != kGateway)
        return;
    const int page = firstMissingPage(key);
    if (page < 0) {
        m_downloads[key].pendingPage = -1;
        return;
    }
    const QString mac = it->mac;
    const QString projectUid = it->projectUid;
    // A paused or silent node sends no request but checks again every m_repeatMs, so it carries on
    // by itself once released.
    if (m_paused.contains(mac.toUpper()) || m_nodes->isNodeSilent(projectUid, mac)) {
        QTimer::singleShot(m_repeatMs, this, [this, key, generation]() { askNextPage(key, generation); });
        return;
    }
    QTimer::singleShot(m_extraDelayMs.value(mac.toUpper(), 0), this, [this, key, generation, page]() {
        // The extra delay leaves time for the download to be replaced or removed, so it is looked
        // up afresh. Only from here on does onFrame accept the page.
        const auto current = m_downloads.find(key);
        if (current == m_downloads.end() || current->generation != generation)
            return;
        current->pendingPage = page;
        const QJsonObject request{{"type", "ota_page_req"},
                                  {"mac", current->mac},
                                  {"plist", QJsonObject{{"page_sz", m_pageSize},
                                                        {"page_n", page},
                                                        {"git", current->git},
                                                        {"crc", current->crc}}}};
        m_stream->notify(current->projectUid, QStringLiteral("ota"), request);
        // Unanswered, the same page is asked again.
        QTimer::singleShot(m_repeatMs, this, [this, key, generation, page]() {
            // If page 2 arrived in time, pendingPage is by now -1 or 3 and this timer does
            // nothing; the chain started by the arrival goes on alone.
            const auto waiting = m_downloads.constFind(key);
            if (waiting != m_downloads.constEnd() && waiting->generation == generation && waiting->pendingPage == page)
                askNextPage(key, generation);
        });
    });
}

// Keeps a page and publishes the new count. The download must exist. It does not ask for the next
// page: onFrame does that itself, and onTick gets there on a later tick.
void SimOtaFleet::countPage(const QString &key, int page, const QByteArray &bytes)
{
    Download &download = m_downloads[key];
    heldPages(key, download).insert(page, bytes);
    download.pendingPage = -1;
    storeAndReport(download.projectUid, download.mac, kOtaStatus, otaStatus(key));
}

// Stores one parameter directly in the node and has it reported, without running the write rules;
// storing "ota_fw" this way therefore does not enter onOtaFwWritten. An unknown project or node is
// ignored.
void SimOtaFleet::storeAndReport(const QString &projectUid, const QString &mac, const QString &name,
                                 const QJsonValue &value)
{
    SimState::Project *project = m_state->project(projectUid);
    if (!project)
        return;
    QJsonObject *node = SimNodes::findNodeByMac(*project, mac);
    if (!node)
        return;
    // Edits a copy of the parameters, which has to be put back into the node to take effect.
    QJsonObject parameters = node->value(QLatin1String("parameters")).toObject();
    parameters.insert(name, value);
    node->insert(QStringLiteral("parameters"), parameters);
    emit stateChanged();
    m_nodes->reportParameters(*project, mac, {name});
}

bool SimOtaFleet::onFrame(SimState::Project &project, int command, const QByteArray &payloadHex,
                          const QString &frameMac)
{
    if (command != SimNodes::OtaPage && command != SimNodes::OtaApply)
        return false;
    const QJsonObject *node = SimNodes::findNodeByFrameMac(project, frameMac);
    // Download frames are taken even when no node matches, so handlers after this one are not
    // asked.
    if (!node)
        return true;
    const QString mac = node->value(QLatin1String("mac_address")).toString();
    const QString key = liveKey(project.uid, mac);
    // Comes before the download lookup: a node counts as heard even if it has nothing to download.
    m_nodes->markHeard(project.uid, mac);
    const auto it = m_downloads.find(key);
    if (it == m_downloads.end())
        return true;

    if (command == SimNodes::OtaPage) {
        // GIT (8 digits), CRC (8), page size (4), page number (4), then the page.
        if (it->addr != kGateway || payloadHex.size() < 24)
            return true;
        const QString git = QString::fromLatin1(payloadHex.mid(0, 8));
        const QString crc = QString::fromLatin1(payloadHex.mid(8, 8));
        bool sizeOk = false;
        bool numberOk = false;
        const int pageSize = payloadHex.mid(16, 4).toInt(&sizeOk, 16);
        const int pageNumber = payloadHex.mid(20, 4).toInt(&numberOk, 16);
        // Sizes are in hex digits: a 256-byte page needs 24 + 512 = 536. The last page must be
        // full length too. A frame that does not fit is dropped and the repeat timer asks again; a
        // duplicate fails because pendingPage has moved on.
        if (sizeOk && numberOk && git.compare(it->git, Qt::CaseInsensitive) == 0
            && crc.compare(it->crc, Qt::CaseInsensitive) == 0 && pageSize == m_pageSize
            && pageNumber == it->pendingPage && payloadHex.size() - 24 == 2 * m_pageSize) {
            const quint64 generation = it->generation;
            countPage(key, pageNumber, QByteArray::fromHex(payloadHex.mid(24)));
            askNextPage(key, generation);
        }
        return true;
    }

    // Apply: only a whole image is run.
    const int total = totalPages(*it);
    const QMap<int, QByteArray> &held = heldPages(key, *it);
    if (total == 0 || held.size() < total)
        return true;
    QByteArray image;
    for (int page = 0; page < total; ++page)
        image.append(held.value(page));
    // Cuts the filling after the image's real size, since imageVersion searches from the end.
    const QString version = imageVersion(image.left(it->size));
    SimState::Project *current = &project;
    // Images listed as host images update the "host_fw" list, where an entry of the same git is
    // replaced rather than doubled; others become the node's own firmware in "hw_info", whose
    // remaining keys are kept.
    if (m_hostImages.contains(it->git.toUpper())) {
        QJsonArray hosts;
        for (const QJsonValue &entry : m_nodes->parameterValue(*current, *node, QStringLiteral("host_fw")).toArray()) {
            if (entry.toObject().value(QLatin1String("git")).toString().compare(it->git, Qt::CaseInsensitive) != 0)
                hosts.append(entry);
        }
        QJsonObject host{{"git", it->git}, {"crc", it->crc}};
        if (!version.isEmpty())
            host.insert(QStringLiteral("fw_str"), version);
        hosts.append(host);
        storeAndReport(project.uid, mac, QStringLiteral("host_fw"), hosts);
    } else {
        QJsonObject hardware = m_nodes->parameterValue(*current, *node, QStringLiteral("hw_info")).toObject();
        hardware.insert(QStringLiteral("fw"), it->git);
        storeAndReport(project.uid, mac, QStringLiteral("hw_info"), hardware);
        if (!version.isEmpty())
            storeAndReport(project.uid, mac, QStringLiteral("fw_str"), version);
    }
    // Running the image ends the download: the node drops its target.
    m_downloads.remove(key);
    // "ota_s" and the held pages remain, so this node can still serve as the source for its
    // neighbours.
    storeAndReport(project.uid, mac, kOtaFw, QJsonObject{{"git", kNoFirmware}});
    return true;
}

// Gives each download fed by a neighbour at most one page per tick, so a 4-page image takes at
// least 4 ticks. It walks a copy of the keys, because countPage emits signals while the loop runs.
void SimOtaFleet::onTick()
{
    const QStringList keys = m_downloads.keys();
    for (const QString &key : keys) {
        const auto it = m_downloads.constFind(key);
        if (it == m_downloads.constEnd() || it->addr == kGateway || it->addr == kPassive || it->addr.isEmpty()
            || m_paused.contains(it->mac.toUpper()) || isLagging(*it))
            continue;
        SimState::Project *project = m_state->project(it->projectUid);
        if (!project)
            continue;
        const int page = firstMissingPage(key);
        if (page < 0)
            continue;
        const QJsonObject *source = SimNodes::findNodeByFrameMac(*project, it->addr);
        if (!source || source->value(QLatin1String("mac_address")).toString().compare(it->mac, Qt::CaseInsensitive) == 0)
            continue;
        const QJsonObject status = source->value(QLatin1String("parameters")).toObject().value(kOtaStatus).toObject();
        const int total = totalPages(*it);
        // The neighbour must report the same image, complete and with the same page count; one
        // that is still downloading passes nothing on.
        if (status.value(QLatin1String("git")).toString().compare(it->git, Qt::CaseInsensitive) != 0
            || status.value(QLatin1String("crc")).toString().compare(it->crc, Qt::CaseInsensitive) != 0
            || status.value(QLatin1String("p_t")).toInt() != total || status.value(QLatin1String("p_r")).toInt() != total)
            continue;
        // The neighbour passes on the bytes it holds (none when it was handed its pages by a test).
        const QString sourceKey = liveKey(it->projectUid, source->value(QLatin1String("mac_address")).toString());
        const QByteArray bytes = heldPages(sourceKey, *it).value(page);
        countPage(key, page, bytes);
    }
}

// Reads the version text, cut at its first zero byte, or returns an empty string, in which case
// callers store no version.
QString SimOtaFleet::imageVersion(const QByteArray &image)
{
    // The information block: 72 bytes from the marker "FIS" in the last 80, the version text
    // 40 bytes from its 28th.
    const int marker = image.indexOf("FIS", qMax(0, image.size() - 80));
    QByteArray text;
    if (marker >= 0 && marker + 72 <= image.size()) {
        text = image.mid(marker + 28, 40);
    } else {
        const int tag = image.indexOf("@FwStr");
        if (tag < 0 || tag + 7 > image.size())
            return QString();
        // Skips the 6 characters of the tag and the one byte after them.
        text = image.mid(tag + 7);
    }
    const int zero = text.indexOf('\0');
    return QString::fromUtf8(zero >= 0 ? text.left(zero) : text);
}
