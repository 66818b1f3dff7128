#pragma once

#include "common/runningjobs.h"
#include <QByteArrayList>
#include <QMap>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QVariant>

#include <atomic>

class QSerialPort;

// Reads a radio sniffer's serial port. The port belongs to this thread alone: it is created,
// opened, read and written here, and closed when the loop ends. Received bytes go out as
// text, one signal per read, a NUL byte taken as a line end; commands handed to send() are
// written by the loop.
//
// Settings keys: "serial_port" (port name), "baud_rate", "data_bits", "stop_bits", "parity",
// "flow_control" (the codes of QSerialPort's enumerations).
class SerialPortThread : public QThread
{
    Q_OBJECT
public:
    // The wait for data that paces the loop; also how soon the loop sees the stop flag.
    static constexpr int PollMs = 50;
    // Failed waits in a row after which the device counts as gone.
    static constexpr int MaxFailedWaits = 20;

    SerialPortThread(QObject *parent, const QMap<QString, QVariant> &settings);
    ~SerialPortThread() override;

    // Starts the thread, which creates and opens the port; returns whether it opened. A port
    // that did not open ends the thread at once.
    bool open();
    // Queues the command, framed by line feeds, for the loop to write; returns the number of
    // bytes queued, 0 without an open port.
    qint64 send(const QString &text);
    // Asks the loop to end; it notices within one poll period.
    void requestStop();

    // Whether the port is open now (it closes when the loop ends or the device goes).
    bool isPortOpen() const { return m_portOpen; }
    // Why the port did not open: a QSerialPort::SerialPortError code (0 when it opened or was
    // never tried) and the system's words for it.
    int openError() const { return m_openError; }
    QString openErrorText() const { return m_openErrorText; }
    // The line settings the open port reports (keys as in the settings map); empty before
    // the port opened.
    QMap<QString, QVariant> portSettings() const;

signals:
    void Opened();
    void Closed();
    void DataIn(const QString &text);
    void DataOut(const QString &text);
    void Error(int code);

protected:
    void run() override;

private:
    bool openPort();
    void relayError(int code);
    void writePending();

    const QMap<QString, QVariant> m_settings;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_portOpen{false};
    QSerialPort *m_port = nullptr; // used by the reader thread only
    bool m_opened = false;
    QSemaphore m_openDone;
    mutable QMutex m_mutex;
    QByteArrayList m_pending;
    QMap<QString, QVariant> m_portSettings;
    int m_relayedError = 0;
    // Written by the thread before open() returns, read after.
    int m_openError = 0;
    QString m_openErrorText;
    // Known to RunningJobs for the object's whole life.
    RunningJobs::Registration m_running;
};
