#pragma once

#include <QMap>
#include <QObject>
#include <QVariant>

class SerialPortThread;

// One capture from a radio sniffer: owns the reader thread and relays its signals, queued,
// to the thread that owns the handler.
class SerialPortHandler : public QObject
{
    Q_OBJECT
public:
    SerialPortHandler(QObject *parent, const QMap<QString, QVariant> &settings);
    ~SerialPortHandler() override;

    // Stops any running reader, then opens the port with the settings in a new one and starts
    // relaying its signals; false when the port did not open.
    bool start();
    // Ends the reader and deletes it once its loop has ended.
    void stop();

    SerialPortThread *reader() const { return m_reader; }

    QMap<QString, QVariant> settings;

signals:
    void DataIn(const QString &text);
    void DataOut(const QString &text);
    void Error(int code);

private:
    SerialPortThread *m_reader = nullptr;
};
