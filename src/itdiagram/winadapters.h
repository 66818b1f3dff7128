#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The PC's network adapters as the network check reads them: only the first record matters,
// the one of the interface that is up, running and not the loopback.
class WinAdapters
{
public:
    struct Adapter
    {
        QString name;
        QString description;
        QString address;
        bool up = false;
        bool dhcpEnabled = false;
        bool dnsEnabled = false;
        QStringList dnsServers;  // the first one is the adapter's default
    };

    WinAdapters() = default;
    ~WinAdapters();
    WinAdapters(const WinAdapters &) = delete;
    WinAdapters &operator=(const WinAdapters &) = delete;

    // Fills the list from the adapter source (ITDiagramVerifyProbes); returns the number of
    // adapters found.
    int loadAdaptersAddresses();
    const QList<Adapter *> &getAdapters() const { return m_adapters; }

    // The adapter of one interface as a Linux system describes it, read below root ("/" on a
    // real system): DNS servers from resolv.conf (systemd-resolved's own list when the first
    // names only its local stub), DHCP when a lease for the interface exists.
    static Adapter readLinuxAdapter(const QString &root, const QString &interfaceName, int interfaceIndex);
    // The name servers of a resolv.conf text.
    static QStringList parseResolvConf(const QByteArray &text);

private:
    void clear();

    QList<Adapter *> m_adapters;
};
