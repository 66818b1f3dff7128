/*
 * Runs a sweep as a chain of single timers and turns the answers into a list of URLs. Each
 * timerEvent() sends one broadcast and starts the next timer; onReadPendingDatagrams() turns
 * answers into probes through sendRequest(), and onRequestReply() lists the URLs whose probe came
 * back without an error message. m_probes links these two: it maps a request's id to its URL until
 * the reply comes. After start() all of it needs a running event loop, which exec() provides.
 */
#include "project/serverdiscoverydialog.h"
#include "ui_serverdiscoverydialog.h"

#include "common/promptservice.h"
#include "network/apibase.h"
#include "network/apiproject.h"
#include "network/ierror.h"
#include "network/network.h"
#include "network/networkmanager.h"

#include <QPushButton>
#include <QTimerEvent>
#include <QUdpSocket>

namespace {
// The length is given because the zero byte belongs to the datagram: eight characters and the zero
// make 9 bytes, and without the length the text would end before it.
const QByteArray kDiscoveryDatagram("Vorn-KTV\0", 9);
constexpr int kFirstBroadcastDelayMs = 50;
}

ServerDiscoveryDialog::ServerDiscoveryDialog(QWidget *parent, const QHostAddress &broadcast, quint16 datagramPort,
                                             quint16 receivePort, quint16 httpPort, quint16 httpsPort)
    : QDialog(parent)
    , ui(new Ui::ServerDiscoveryDialog)
    , m_socket(new QUdpSocket(this))
    , m_broadcast(broadcast)
    , m_datagramPort(datagramPort)
    , m_httpPort(httpPort)
    , m_httpsPort(httpsPort)
{
    // setupUi() also connects on_buttons_clicked() to the widget "buttons" by name, so renaming
    // the slot alone would cut the link without a compile error.
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->progress->hide();
    // A port already taken leaves the list empty; nothing else to tell the user.
    m_socket->bind(QHostAddress::Any, receivePort);
    connect(m_socket, &QUdpSocket::readyRead, this, &ServerDiscoveryDialog::onReadPendingDatagrams);
    connect(NetworkManager::GetInstance(), &NetworkManager::RequestReply, this,
            &ServerDiscoveryDialog::onRequestReply);
}

ServerDiscoveryDialog::~ServerDiscoveryDialog()
{
    delete ui;
}

int ServerDiscoveryDialog::exec()
{
    start();
    return QDialog::exec();
}

quint16 ServerDiscoveryDialog::receivePort() const
{
    return m_socket->localPort();
}

// Servers already found stay listed over a retry. Retry is off while a sweep runs, so a click
// cannot start a second chain of timers on the same counter.
void ServerDiscoveryDialog::start()
{
    m_counter = 0;
    ui->buttons->button(QDialogButtonBox::Retry)->setEnabled(false);
    ui->progress->setRange(0, kBroadcasts);
    ui->progress->setValue(0);
    ui->progress->show();
    startTimer(kFirstBroadcastDelayMs, Qt::CoarseTimer);
}

void ServerDiscoveryDialog::timerEvent(QTimerEvent *event)
{
    killTimer(event->timerId());
    // The sixth timer only ends the sweep: broadcasts go out at about 50, 1050, 2050, 3050 and
    // 4050 ms, and Retry comes back at about 5050 ms. Later answers are still read.
    if (m_counter >= kBroadcasts) {
        ui->buttons->button(QDialogButtonBox::Retry)->setEnabled(true);
        ui->progress->hide();
        return;
    }
    m_socket->writeDatagram(kDiscoveryDatagram, m_broadcast, m_datagramPort);
    ++m_counter;
    ui->progress->setValue(m_counter);
    startTimer(kBroadcastIntervalMs, Qt::CoarseTimer);
}

QString ServerDiscoveryDialog::ip2string(unsigned int ip)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((ip >> 24) & 0xff)
        .arg((ip >> 16) & 0xff)
        .arg((ip >> 8) & 0xff)
        .arg(ip & 0xff);
}

QString ServerDiscoveryDialog::candidateUrl(unsigned int ip, bool plain) const
{
    const quint16 port = plain ? m_httpPort : m_httpsPort;
    QString url = (plain ? QStringLiteral("http://") : QStringLiteral("https://")) + ip2string(ip);
    if (port != (plain ? kHttpPort : kHttpsPort))
        url += QLatin1Char(':') + QString::number(port);
    return url;
}

void ServerDiscoveryDialog::sendRequest(unsigned int ip, bool plain)
{
    // A record of our own rather than a REST client: a client would add the current
    // project's login headers, and these go to any host that answered a broadcast.
    const int id = ApiBase::getSeqNo();
    const QString url = candidateUrl(ip, plain);
    IProperties record;
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("url"), url);
    record.insert(QStringLiteral("path"), ApiProject::ApiWshost);
    record.insert(QStringLiteral("headers"), QVariantHash());
    record.insert(QStringLiteral("type"), int(Network::Get));
    record.insert(QStringLiteral("customer"), int(Network::General));
    // Noted before the send, so that a reply is recognised however soon it comes.
    m_probes.insert(id, url);
    m_probed.append(url);
    NetworkManager::GetInstance()->sendRequest(record);
}

void ServerDiscoveryDialog::onReadPendingDatagrams()
{
    while (m_socket->hasPendingDatagrams()) {
        QHostAddress sender;
        QByteArray datagram(int(m_socket->pendingDatagramSize()), '\0');
        const qint64 size = m_socket->readDatagram(datagram.data(), datagram.size(), &sender);
        // A failed read gives -1 and is skipped here too; past this check bytes 9 to 12 exist.
        if (size < kMinAnswerSize)
            continue;
        bool ipv4 = false;
        const quint32 senderIp = sender.toIPv4Address(&ipv4);
        const auto *bytes = reinterpret_cast<const uchar *>(datagram.constData());
        const quint32 embeddedIp =
            (quint32(bytes[9]) << 24) | (quint32(bytes[10]) << 16) | (quint32(bytes[11]) << 8) | quint32(bytes[12]);
        if (ipv4) {
            sendRequest(senderIp, true);
            sendRequest(senderIp, false);
        }
        if (!ipv4 || embeddedIp != senderIp) {
            sendRequest(embeddedIp, true);
            sendRequest(embeddedIp, false);
        }
    }
}

void ServerDiscoveryDialog::onRequestReply(const IProperties &reply)
{
    const int id = reply.value(QStringLiteral("id")).toInt();
    // Every reply of the process passes here; only our probes count.
    if (!m_probes.contains(id) || reply.value(QStringLiteral("path")).toString() != ApiProject::ApiWshost)
        return;
    // Taken out whether the probe succeeded or failed, so an id counts once.
    const QString url = m_probes.take(id);
    const IError error(reply.value(QStringLiteral("error")).toHash());
    if (!error.getMessage().isEmpty())
        return;
    // A server may answer several broadcasts and is probed again each time, so a URL already
    // listed is skipped.
    for (int i = 0; i < ui->list->count(); ++i) {
        if (ui->list->item(i)->text() == url)
            return;
    }
    ui->list->addItem(url);
}

void ServerDiscoveryDialog::on_buttons_clicked(QAbstractButton *button)
{
    switch (ui->buttons->standardButton(button)) {
    case QDialogButtonBox::Ok: {
        const QList<QListWidgetItem *> selected = ui->list->selectedItems();
        if (selected.isEmpty()) {
            PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Server discovery"),
                                                  tr("No found server selected!"), QMessageBox::Cancel);
            return;
        }
        // Set before accept(), so that getResult() is ready when exec() returns.
        m_result = selected.first()->text();
        accept();
        break;
    }
    case QDialogButtonBox::Cancel:
        reject();
        break;
    case QDialogButtonBox::Retry:
        start();
        break;
    default:
        break;
    }
}
