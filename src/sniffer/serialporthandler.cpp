#include "sniffer/serialporthandler.h"

#include "sniffer/serialportthread.h"

SerialPortHandler::SerialPortHandler(QObject *parent, const QMap<QString, QVariant> &settings)
    : QObject(parent)
    , settings(settings)
{
}

SerialPortHandler::~SerialPortHandler()
{
    stop();
}

bool SerialPortHandler::start()
{
    stop();
    m_reader = new SerialPortThread(this, settings);
    // Connected before the thread starts, so that nothing read right after the open is lost;
    // a port that does not open emits nothing.
    connect(m_reader, &SerialPortThread::DataIn, this, &SerialPortHandler::DataIn, Qt::QueuedConnection);
    connect(m_reader, &SerialPortThread::DataOut, this, &SerialPortHandler::DataOut, Qt::QueuedConnection);
    connect(m_reader, &SerialPortThread::Error, this, &SerialPortHandler::Error, Qt::QueuedConnection);
    return m_reader->open();
}

void SerialPortHandler::stop()
{
    if (!m_reader)
        return;
    m_reader->requestStop();
    // The loop sees the flag within one poll period; the reader goes only once it has ended.
    m_reader->wait();
    delete m_reader;
    m_reader = nullptr;
}
