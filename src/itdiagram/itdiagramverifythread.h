#pragma once

#include "common/runningjobs.h"
#include "itdiagram/itdiagramverify.h"
#include "itdiagram/winadapters.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

class QDnsTextRecord;

// Runs the eight checks of the IT network check one after another in a thread of its own and
// reports each check's start and result. Every failure is a row result; stop() ends the check
// at hand (a lookup or a connection given up) and no further one starts. The thread is a job
// of the open project (RunningJobs) for its whole life.
//
// The DNS test name and the web addresses of the internet check are values of the deployment,
// read from the settings group "ITDiagramVerifyThread" ("dns_test_name", "internet_urls") in the
// constructor, on the GUI thread; the worker thread touches no settings and no widget.
class ITDiagramVerifyThread : public QThread
{
    Q_OBJECT
public:
    // How long each kind of check may wait, in milliseconds.
    struct Limits
    {
        int dnsMs = 10000;
        int connectMs = 3000;
        int internetMs = 10000;
    };

    ITDiagramVerifyThread(QObject *parent, const QString &address, int port);
    ~ITDiagramVerifyThread() override;

    void stop();
    bool isBreak() const;
    // The first adapter's default DNS server; read from the GUI thread after row 3 has ended.
    QString getDefaultDNS() const;

    // Whether one of the TXT values is the test answer: starts with "test" and ends with "ok",
    // letter case ignored, once cut at a NUL byte and trimmed.
    static bool parseTextReply(const QList<QDnsTextRecord> &records);
    static bool parseTextReply(const QList<QByteArray> &values);

    // The limits of the checks of threads made from now on (tests shorten them).
    static void setLimits(const Limits &limits);
    static Limits limits();

signals:
    void ProcessStarted();
    void ProcessFinished();
    void ItemStarted(int row);
    void ItemFinished(int row, int state);

protected:
    void run() override;

private:
    void checkNetworkLink();
    void checkDHCP();
    void checkEnabledDNS();
    void checkDNS();
    void checkServer(ITDiagramVerify::eItem row, unsigned short port, bool required);
    void checkInternet();
    void finish(ITDiagramVerify::eItem row, bool passed, ITDiagramVerify::eState otherwise);
    const WinAdapters::Adapter *firstAdapter() const;

    mutable QMutex m_mutex;
    // Never cleared: each check runs on a thread object of its own, so a stop that comes
    // before the run begins still holds.
    bool m_break = false;
    QString m_address;
    int m_port = 5800;
    QString m_dnsTestName;
    QStringList m_internetUrls;
    Limits m_limits;
    WinAdapters adapters;
    RunningJobs::Registration m_running;
};
