#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <thread>

// A radio sniffer on the far side of a pseudo-terminal pair: the application opens slavePath()
// as its serial port, the sniffer writes lines into the master side and, on its own thread,
// records what arrives and answers "stat" when told to. The pair is in raw mode. Tests drive
// it directly; morvande-simsniffer feeds it with SimSnifferTraffic.
class SimSniffer
{
public:
    SimSniffer();
    ~SimSniffer();

    bool isOpen() const { return m_master >= 0; }
    // "/dev/pts/N".
    QString slavePath() const { return m_slavePath; }
    // The descriptor the sniffer keeps on the slave side, for tcgetattr.
    int slaveDescriptor() const { return m_slave; }

    // Writes everything to the port's reader, waiting while the terminal is full (small
    // writes go in one write); false when the pair is closed or the reader takes nothing
    // for ten seconds.
    bool write(const QByteArray &bytes);
    // Writes what the terminal takes now, without waiting; returns how many bytes that was
    // (-1 when the pair is closed). A real sniffer's line goes on whether anyone listens or
    // not, so a program that nobody reads must not block on it.
    qint64 writeSome(const QByteArray &bytes);
    // Everything the port has written so far.
    QByteArray received() const;
    // Waits until what was received contains text.
    bool waitForReceived(const QByteArray &text, int timeoutMs = 3000) const;

    // The line settings of the slave side when the last bytes arrived (a port restores the
    // line's earlier settings when it closes): output speed code and control flags of termios.
    unsigned long speedAtLastRead() const;
    unsigned long controlFlagsAtLastRead() const;

    // Answers each "stat" with the pieces, gapMs apart.
    void answerStat(const QByteArrayList &pieces, int gapMs = 0);

    // The device goes away: both descriptors close.
    void hangUp();

private:
    void serve();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    mutable QMutex m_mutex;
    QByteArray m_received;
    int m_answered = 0;
    unsigned long m_speedAtLastRead = 0;
    unsigned long m_controlFlagsAtLastRead = 0;
    QByteArrayList m_answer;
    int m_gapMs = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
