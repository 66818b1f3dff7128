/*
 * Builds the list of network adapters and reads one Linux interface's settings from files. Loading
 * copies the records supplied by ITDiagramVerifyProbes into heap objects that the list owns. The
 * Linux reader works separately, without touching that list: it takes the DNS servers from
 * resolv.conf text and decides on DHCP by looking for lease files, all below a given root
 * directory.
 */
#include "itdiagram/winadapters.h"

#include "itdiagram/itdiagramverifyprobes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
// systemd-resolved's local stub: not a server the network gave the PC.
const QString kResolvedStub = QStringLiteral("127.0.0.53");

// A file that can't be opened reads as empty, so callers treat it like one with no entries.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString under(const QString &root, const QString &path)
{
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

// Whether a lease file of one of the usual DHCP clients names the interface.
bool hasDhcpLease(const QString &root, const QString &interfaceName, int interfaceIndex)
{
    // systemd-networkd keeps one lease file per interface index.
    if (interfaceIndex > 0 && QFile::exists(under(root, QStringLiteral("run/systemd/netif/leases/%1").arg(interfaceIndex))))
        return true;
    // dhclient writes blocks that name their interface; NetworkManager's internal client
    // names its lease files after the interface.
    const QDir dhclient(under(root, QStringLiteral("var/lib/dhcp")));
    // The closing quote keeps "eth1" from matching a block for "eth10".
    const QByteArray wanted = QStringLiteral("interface \"%1\"").arg(interfaceName).toUtf8();
    for (const QString &name : dhclient.entryList({QStringLiteral("dhclient*.leases")}, QDir::Files)) {
        if (readFile(dhclient.filePath(name)).contains(wanted))
            return true;
    }
    const QDir manager(under(root, QStringLiteral("var/lib/NetworkManager")));
    for (const QString &name : manager.entryList({QStringLiteral("*.lease")}, QDir::Files)) {
        // The name must stand between "-" and "." or "-": for eth1, "-eth1.lease" matches but
        // "-eth10.lease" does not.
        if (name.contains(QLatin1Char('-') + interfaceName + QLatin1Char('.'))
            || name.contains(QLatin1Char('-') + interfaceName + QLatin1Char('-')))
            return true;
    }
    return false;
}
} // namespace

WinAdapters::~WinAdapters()
{
    clear();
}

void WinAdapters::clear()
{
    qDeleteAll(m_adapters);
    m_adapters.clear();
}

// Reloading deletes the previous records, so pointers taken from getAdapters() before the call
// must not be used afterwards.
int WinAdapters::loadAdaptersAddresses()
{
    clear();
    for (const Adapter &adapter : ITDiagramVerifyProbes::getInstance()->adapters())
        m_adapters.append(new Adapter(adapter));
    return m_adapters.size();
}

QStringList WinAdapters::parseResolvConf(const QByteArray &text)
{
    QStringList servers;
    static const QRegularExpression separators(QStringLiteral("\\s+"));
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromLatin1(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList words = line.split(separators, Qt::SkipEmptyParts);
        // File order is kept, since the first server is the default; a repeated address is added
        // once.
        if (words.size() >= 2 && words.first() == QLatin1String("nameserver") && !servers.contains(words.at(1)))
            servers.append(words.at(1));
    }
    return servers;
}

WinAdapters::Adapter WinAdapters::readLinuxAdapter(const QString &root, const QString &interfaceName,
                                                   int interfaceIndex)
{
    Adapter adapter;
    adapter.name = interfaceName;
    adapter.description = interfaceName;
    adapter.up = true;
    QStringList servers = parseResolvConf(readFile(under(root, QStringLiteral("etc/resolv.conf"))));
    // Only a list holding just the stub leads to the second file; if that yields nothing, the list
    // ends up empty and dnsEnabled false.
    if (servers == QStringList{kResolvedStub})
        servers = parseResolvConf(readFile(under(root, QStringLiteral("run/systemd/resolve/resolv.conf"))));
    // Also drops a stub listed beside real servers.
    servers.removeAll(kResolvedStub);
    adapter.dnsServers = servers;
    adapter.dnsEnabled = !servers.isEmpty();
    adapter.dhcpEnabled = hasDhcpLease(root, interfaceName, interfaceIndex);
    return adapter;
}
