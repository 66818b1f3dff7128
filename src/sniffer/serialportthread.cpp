#include "sniffer/serialportthread.h"

#include <QMutexLocker>
#include <QSerialPort>
#include <QTextCodec>
#include <QTextDecoder>

#include <algorithm>
#include <memory>

namespace {

// The text of one read, decoded as UTF-8 by the capture's decoder.
QString decodeRead(QByteArray bytes, QTextDecoder *decoder)
{
    // A NUL byte is no text: a sniffer sends one when it resets or its line glitches. It
    // ends the line it stands in, so that what came before it is not glued to what follows;
    // every other byte goes on.
    std::replace(bytes.begin(), bytes.end(), '\0', '\n');
    return decoder->toUnicode(bytes);
}

} // namespace

SerialPortThread::SerialPortThread(QObject *parent, const QMap<QString, QVariant> &settings)
    : QThread(parent)
    , m_settings(settings)
    , m_running(this, [this] { requestStop(); }, RunningJobs::UntilProgramEnds)
{
    static const int registered = qRegisterMetaType<QSerialPort::SerialPortError>("QSerialPort::SerialPortError");
    Q_UNUSED(registered);
}

SerialPortThread::~SerialPortThread()
{
    requestStop();
    wait();
}

bool SerialPortThread::open()
{
    if (isRunning() || m_portOpen)
        return m_portOpen;
    start();
    m_openDone.acquire();
    return m_opened;
}

void SerialPortThread::requestStop()
{
    m_stop.store(true, std::memory_order_release);
}

qint64 SerialPortThread::send(const QString &text)
{
    if (!m_portOpen)
        return 0;
    QString framed = text.simplified();
    if (!framed.startsWith(QLatin1Char('\n')))
        framed.prepend(QLatin1Char('\n'));
    if (!framed.endsWith(QLatin1Char('\n')))
        framed.append(QLatin1Char('\n'));
    const QByteArray bytes = framed.toLocal8Bit();
    QMutexLocker locker(&m_mutex);
    m_pending.append(bytes);
    return bytes.size();
}

QMap<QString, QVariant> SerialPortThread::portSettings() const
{
    QMutexLocker locker(&m_mutex);
    return m_portSettings;
}

bool SerialPortThread::openPort()
{
    m_port = new QSerialPort();
    m_port->setPortName(m_settings.value(QStringLiteral("serial_port")).toString());
    m_port->setBaudRate(m_settings.value(QStringLiteral("baud_rate")).toInt(), QSerialPort::AllDirections);
    m_port->setDataBits(QSerialPort::DataBits(m_settings.value(QStringLiteral("data_bits")).toInt()));
    m_port->setStopBits(QSerialPort::StopBits(m_settings.value(QStringLiteral("stop_bits")).toInt()));
    m_port->setParity(QSerialPort::Parity(m_settings.value(QStringLiteral("parity")).toInt()));
    m_port->setFlowControl(QSerialPort::FlowControl(m_settings.value(QStringLiteral("flow_control")).toInt()));
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_openError = int(m_port->error());
        m_openErrorText = m_port->errorString();
        return false;
    }
    m_port->clearError();
    m_port->clear(QSerialPort::AllDirections);
    // A pseudo-terminal refuses the line with an error while opening; the capture works anyway.
    m_port->setDataTerminalReady(true);
    m_port->clearError();
    {
        QMutexLocker locker(&m_mutex);
        m_portSettings = {{QStringLiteral("serial_port"), m_port->portName()},
                          {QStringLiteral("baud_rate"), m_port->baudRate()},
                          {QStringLiteral("data_bits"), int(m_port->dataBits())},
                          {QStringLiteral("stop_bits"), int(m_port->stopBits())},
                          {QStringLiteral("parity"), int(m_port->parity())},
                          {QStringLiteral("flow_control"), int(m_port->flowControl())}};
    }
    // Errors from here on are the capture's; those of the opening are not.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) { relayError(int(error)); },
            Qt::DirectConnection);
    return true;
}

// A time-out is relayed every time (the console ignores it); another error once until data
// flows again, so a device that fails every wait does not flood the application.
void SerialPortThread::relayError(int code)
{
    if (code == QSerialPort::NoError)
        return;
    if (code != QSerialPort::TimeoutError) {
        if (code == m_relayedError)
            return;
        m_relayedError = code;
    }
    emit Error(code);
}

void SerialPortThread::writePending()
{
    QByteArrayList pending;
    {
        QMutexLocker locker(&m_mutex);
        pending.swap(m_pending);
    }
    for (const QByteArray &bytes : qAsConst(pending)) {
        const qint64 written = m_port->write(bytes);
        m_port->waitForBytesWritten(PollMs);
        if (written != 0)
            emit DataOut(QString::fromLocal8Bit(bytes));
    }
}

void SerialPortThread::run()
{
    m_opened = openPort();
    m_portOpen = m_opened;
    m_openDone.release();
    if (m_opened)
        emit Opened();

    // One decoder for the whole capture: a character whose bytes arrive in two reads is
    // decoded whole, and a byte-order mark is text like any other.
    std::unique_ptr<QTextDecoder> decoder(QTextCodec::codecForName("UTF-8")->makeDecoder(QTextCodec::IgnoreHeader));
    int failedWaits = 0;
    while (m_port && m_port->isOpen() && !m_stop.load(std::memory_order_acquire)) {
        writePending();
        if (!m_port->waitForReadyRead(PollMs)) {
            const QSerialPort::SerialPortError error = m_port->error();
            if (error == QSerialPort::TimeoutError || error == QSerialPort::NoError) {
                m_port->clearError();
                continue;
            }
            m_port->clearError();
            if (++failedWaits >= MaxFailedWaits) {
                m_port->close();
                m_portOpen = false;
                relayError(QSerialPort::ResourceError);
                break;
            }
            msleep(PollMs);
            continue;
        }
        failedWaits = 0;
        const QByteArray bytes = m_port->readAll();
        if (bytes.isEmpty())
            continue;
        m_relayedError = QSerialPort::NoError;
        const QString text = decodeRead(bytes, decoder.get());
        if (!text.isEmpty())
            emit DataIn(text);
    }
    m_portOpen = false;
    delete m_port;
    m_port = nullptr;
}
