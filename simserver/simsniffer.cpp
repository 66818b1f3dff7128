/*
 * Plays the device end of a serial line through a pseudo-terminal. A background thread polls the
 * master side, appends what it reads to one growing record and, once an answer is set, replies to
 * "stat" through write(), the same call other threads use to send. One mutex covers the record,
 * the answer and the closing of the descriptors; it is held for single system calls and copies,
 * not across a wait, so a slow reader does not hold up the other methods.
 */
#include "simserver/simsniffer.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

SimSniffer::SimSniffer()
{
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    // The slave stays open here as well, so the master does not see a hang-up when the application
    // closes its port.
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    // Writes never block while the mutex is held: write() waits for room outside it.
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] { serve(); });
}

SimSniffer::~SimSniffer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Joining first means no poll is under way on the descriptors when they close; the join also
    // waits for an answer still being sent.
    hangUp();
}

bool SimSniffer::write(const QByteArray &bytes)
{
    constexpr int kPatienceMs = 10000;
    QElapsedTimer timer;
    timer.start();
    qint64 done = 0;
    while (done < bytes.size()) {
        // The rest as it stands: a copy of it for every piece the terminal takes would make a
        // long burst cost the square of its length.
        const qint64 written = writeSome(QByteArray::fromRawData(bytes.constData() + done, int(bytes.size() - done)));
        if (written < 0)
            return false;
        done += written;
        if (done == bytes.size())
            break;
        // The ten seconds count from the start of the call, and a false result may leave the first
        // part of the bytes already sent.
        if (timer.elapsed() > kPatienceMs)
            return false;
        int master;
        {
            QMutexLocker locker(&m_mutex);
            master = m_master;
        }
        if (master < 0)
            return false;
        pollfd polled{master, POLLOUT, 0};
        ::poll(&polled, 1, 10);
    }
    return true;
}

qint64 SimSniffer::writeSome(const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    if (m_master < 0)
        return -1;
    if (bytes.isEmpty())
        return 0;
    const ssize_t written = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    // A full terminal or an interrupted call counts as zero bytes, which makes write() wait and
    // try again; other errors end it.
    if (written < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    return written;
}

QByteArray SimSniffer::received() const
{
    QMutexLocker locker(&m_mutex);
    return m_received;
}

bool SimSniffer::waitForReceived(const QByteArray &text, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // The whole record is searched, so text that arrived before the call succeeds at once, and one
    // look is taken even with a zero timeout.
    while (!received().contains(text)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

unsigned long SimSniffer::speedAtLastRead() const
{
    QMutexLocker locker(&m_mutex);
    return m_speedAtLastRead;
}

unsigned long SimSniffer::controlFlagsAtLastRead() const
{
    QMutexLocker locker(&m_mutex);
    return m_controlFlagsAtLastRead;
}

void SimSniffer::answerStat(const QByteArrayList &pieces, int gapMs)
{
    QMutexLocker locker(&m_mutex);
    m_answer = pieces;
    m_gapMs = gapMs;
}

void SimSniffer::hangUp()
{
    QMutexLocker locker(&m_mutex);
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void SimSniffer::serve()
{
    while (!m_stop) {
        int master;
        {
            QMutexLocker locker(&m_mutex);
            master = m_master;
        }
        if (master < 0)
            return;
        pollfd polled{master, POLLIN, 0};
        if (::poll(&polled, 1, 10) <= 0 || !(polled.revents & POLLIN))
            continue;
        char buffer[4096];
        QByteArrayList answer;
        int gapMs = 0;
        {
            QMutexLocker locker(&m_mutex);
            if (m_master < 0)
                return;
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                continue;
            m_received.append(buffer, int(count));
            termios line{};
            if (tcgetattr(m_slave, &line) == 0) {
                m_speedAtLastRead = cfgetospeed(&line);
                m_controlFlagsAtLastRead = line.c_cflag;
            }
            // Counting over the whole record finds a "stat" split between two reads: after "st"
            // the count is 0, after "at" it is 1.
            const int asked = m_received.count("stat");
            if (asked > m_answered && !m_answer.isEmpty()) {
                m_answered = asked;
                answer = m_answer;
                gapMs = m_gapMs;
            }
        }
        // Sent from a copy with the mutex released, because write() locks it itself and it is not
        // recursive.
        for (int i = 0; i < answer.size(); ++i) {
            if (i > 0)
                QThread::msleep(gapMs);
            write(answer.at(i));
        }
    }
}
