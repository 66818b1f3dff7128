/*
 * Carries out the network check in a worker thread: run loads the adapters once, then calls the
 * checks in row order and reports each through ItemStarted and ItemFinished. The first three
 * checks judge the loaded adapter data, the others go out to the network, through
 * ITDiagramVerifyProbes or, for the internet check, a network manager of their own. A stop sets
 * m_break under m_mutex; it is read between checks and polled during the waits. Settings and
 * limits are copied in the constructor, so later changes don't affect a thread that exists.
 */
#include "itdiagram/itdiagramverifythread.h"

#include "common/log.h"
#include "itdiagram/itdiagramverifyprobes.h"

#include <QDnsLookup>
#include <QEventLoop>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

using namespace ITDiagramVerify;

namespace {
const QString kGroup = QStringLiteral("ITDiagramVerifyThread");
const QString kDnsTestName = QStringLiteral("dns_test_name");
const QString kInternetUrls = QStringLiteral("internet_urls");
const QString kDnsPrefix = QStringLiteral("DNS lookup: ");

ITDiagramVerifyThread::Limits g_limits;
// Guards g_limits, which is copied whole on both sides, so a reader can't see half of a change.
QMutex g_limitsMutex;
} // namespace

// The registration receives a callback to stop(), which lets the holder of the running jobs end
// this check without knowing its type.
ITDiagramVerifyThread::ITDiagramVerifyThread(QObject *parent, const QString &address, int port)
    : QThread(parent),
      m_address(address.trimmed()),
      m_port(port),
      m_limits(limits()),
      m_running(this, [this] { stop(); })
{
    QSettings settings;
    settings.beginGroup(kGroup);
    m_dnsTestName = settings.value(kDnsTestName).toString().trimmed();
    m_internetUrls = settings.value(kInternetUrls).toStringList();
    // Each remaining entry becomes a web request, so empty ones are dropped here.
    m_internetUrls.removeAll(QString());
}

ITDiagramVerifyThread::~ITDiagramVerifyThread()
{
    // A QThread must not be destroyed while it runs, and run uses the members. The flag is set
    // first so that the wait lasts no longer than the check at hand needs to give up; a thread
    // that was not started returns from wait at once.
    stop();
    wait();
}

void ITDiagramVerifyThread::setLimits(const Limits &limits)
{
    QMutexLocker lock(&g_limitsMutex);
    g_limits = limits;
}

ITDiagramVerifyThread::Limits ITDiagramVerifyThread::limits()
{
    QMutexLocker lock(&g_limitsMutex);
    return g_limits;
}

void ITDiagramVerifyThread::stop()
{
    QMutexLocker lock(&m_mutex);
    m_break = true;
}

bool ITDiagramVerifyThread::isBreak() const
{
    QMutexLocker lock(&m_mutex);
    return m_break;
}

const WinAdapters::Adapter *ITDiagramVerifyThread::firstAdapter() const
{
    // Null when no adapter was found, or before run has loaded them; the callers test for it.
    return adapters.getAdapters().value(0, nullptr);
}

QString ITDiagramVerifyThread::getDefaultDNS() const
{
    const WinAdapters::Adapter *adapter = firstAdapter();
    return adapter ? adapter->dnsServers.value(0) : QString();
}

void ITDiagramVerifyThread::run()
{
    emit ProcessStarted();
    // This must come before the checks: the link, DHCP and DNS server rows, and getDefaultDNS,
    // read this one snapshot.
    adapters.loadAdaptersAddresses();

    const std::vector<std::function<void()>> checks = {
        [this] { checkNetworkLink(); },
        [this] { checkDHCP(); },
        [this] { checkEnabledDNS(); },
        [this] { checkDNS(); },
        [this] { checkServer(ServerPort, static_cast<unsigned short>(m_port), true); },
        [this] { checkServer(Http, 80, false); },
        [this] { checkServer(Https, 443, false); },
        [this] { checkInternet(); },
    };
    for (const auto &check : checks) {
        // A check interrupted by a stop still reports its own row, as failed if it had no result
        // yet. The rows after it get no signal at all, but ProcessFinished is emitted in either
        // case.
        if (isBreak())
            break;
        check();
    }
    emit ProcessFinished();
}

void ITDiagramVerifyThread::finish(eItem row, bool passed, eState otherwise)
{
    emit ItemFinished(row, passed ? Success : otherwise);
}

void ITDiagramVerifyThread::checkNetworkLink()
{
    emit ItemStarted(NetworkLink);
    finish(NetworkLink, firstAdapter() != nullptr, Error);
}

void ITDiagramVerifyThread::checkDHCP()
{
    emit ItemStarted(Dhcp);
    const WinAdapters::Adapter *adapter = firstAdapter();
    finish(Dhcp, adapter && adapter->dhcpEnabled, Error);
}

void ITDiagramVerifyThread::checkEnabledDNS()
{
    emit ItemStarted(DnsServer);
    const WinAdapters::Adapter *adapter = firstAdapter();
    // An adapter with DNS enabled but an empty server list fails too, as does a missing adapter.
    finish(DnsServer, adapter && adapter->dnsEnabled && !adapter->dnsServers.isEmpty(), Error);
}

void ITDiagramVerifyThread::checkDNS()
{
    emit ItemStarted(DnsQuery);
    if (m_dnsTestName.isEmpty()) {
        // Without the deployment's test name there is nothing to ask the server for.
        Log::debug(kDnsPrefix + QStringLiteral("no test name configured"));
        finish(DnsQuery, false, Error);
        return;
    }
    Log::debug(kDnsPrefix + m_dnsTestName);
    const ITDiagramVerifyProbes::TextAnswer answer =
        ITDiagramVerifyProbes::getInstance()->lookupText(m_dnsTestName, m_limits.dnsMs, [this] { return isBreak(); });
    if (!answer.finished) {
        Log::debug(kDnsPrefix + answer.error);
        finish(DnsQuery, false, Error);
        return;
    }
    finish(DnsQuery, parseTextReply(answer.values), Error);
}

bool ITDiagramVerifyThread::parseTextReply(const QList<QDnsTextRecord> &records)
{
    QList<QByteArray> values;
    for (const QDnsTextRecord &record : records)
        values.append(record.values());
    return parseTextReply(values);
}

bool ITDiagramVerifyThread::parseTextReply(const QList<QByteArray> &values)
{
    for (const QByteArray &value : values) {
        // For example, the bytes "Test 5 OK", a NUL and padding are cut to "Test 5 OK", which
        // passes; "test failed" does not. One matching value is enough, whatever the others say.
        const int end = value.indexOf('\0');
        const QString text = QString::fromLatin1(end < 0 ? value : value.left(end)).trimmed();
        if (text.isEmpty())
            continue;
        Log::debug(kDnsPrefix + text);
        if (text.startsWith(QLatin1String("test"), Qt::CaseInsensitive)
            && text.endsWith(QLatin1String("ok"), Qt::CaseInsensitive))
            return true;
    }
    Log::debug(kDnsPrefix + QStringLiteral("right text message not found"));
    return false;
}

// A failed connection gives Error for the location server's port, which is required, and Warning
// for ports 80 and 443, which are not.
void ITDiagramVerifyThread::checkServer(eItem row, unsigned short port, bool required)
{
    emit ItemStarted(row);
    bool connected = false;
    try {
        connected = ITDiagramVerifyProbes::getInstance()->connectTcp(m_address, port, m_limits.connectMs,
                                                                     [this] { return isBreak(); });
    } catch (...) {
        connected = false;
    }
    finish(row, connected, required ? Error : Warning);
}

void ITDiagramVerifyThread::checkInternet()
{
    emit ItemStarted(Internet);
    QEventLoop loop;
    QNetworkAccessManager manager;
    // Declared after the manager, so the replies are deleted first. The manager is their parent
    // and would otherwise delete them before their unique_ptr does.
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (const QString &address : m_internetUrls) {
        QNetworkRequest request{QUrl(address)};
        replies.emplace_back(manager.get(request));
        QObject::connect(replies.back().get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    }
    bool reached = false;
    // With no addresses configured nothing is waited for, and the row ends as Warning.
    if (!replies.empty()) {
        // The first reply to finish ends the wait: the others are not waited for.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(m_limits.internetMs);
        // A stop ends the wait as the limit does.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (isBreak())
                loop.quit();
        });
        poll.start(ITDiagramVerifyProbes::PollMs);
        loop.exec();
        // Received data decides, not the HTTP status: an error page with a body counts as reached,
        // a reply without readable bytes does not.
        for (const auto &reply : replies) {
            if (reply->bytesAvailable() > 0) {
                reached = true;
                break;
            }
        }
        // Ends the requests still under way; the finished signals this causes reach a loop that no
        // longer runs.
        for (const auto &reply : replies)
            reply->abort();
    }
    finish(Internet, reached, Warning);
}
