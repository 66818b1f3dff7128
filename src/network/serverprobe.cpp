#include "network/serverprobe.h"

#include "network/apibase.h"
#include "network/apiproject.h"
#include "network/network.h"
#include "network/networkmanager.h"

#include <QEventLoop>
#include <QTimer>

ServerProbe::ServerProbe(QObject *parent)
    : QObject(parent)
{
    connect(NetworkManager::GetInstance(), &NetworkManager::RequestReply, this, &ServerProbe::onRequestReply);
}

QList<ServerProbe::Answer> ServerProbe::run(const QString &address, const QStringList &schemes)
{
    m_cancelled = false;
    m_pending.clear();
    m_answers.clear();
    NetworkManager *network = NetworkManager::GetInstance();
    for (const QString &scheme : schemes) {
        Answer answer;
        answer.url = scheme + QStringLiteral("://") + address;
        // A record of our own rather than a REST client's: a client would add the open
        // project's credentials, and nothing of the user's goes before the server is known.
        const int id = ApiBase::getSeqNo();
        IProperties record;
        record.insert(QStringLiteral("id"), id);
        record.insert(QStringLiteral("url"), answer.url);
        record.insert(QStringLiteral("path"), ApiProject::ApiWshost);
        record.insert(QStringLiteral("headers"), QVariantHash());
        record.insert(QStringLiteral("type"), int(Network::Get));
        record.insert(QStringLiteral("customer"), int(Network::General));
        m_pending.insert(id, m_answers.size());
        m_answers.append(answer);
        network->sendRequest(record);
    }

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &ServerProbe::Finished, &loop, &QEventLoop::quit);
    limit.start(ApiBase::waitLimitMs(Network::Get));
    if (!m_pending.isEmpty() && !m_cancelled)
        loop.exec();

    // What did not answer in time is given up: its connection is free for the next request.
    // An abort answers at once, and is no answer the server gave.
    const QHash<int, int> unanswered = m_pending;
    m_pending.clear();
    for (auto it = unanswered.cbegin(); it != unanswered.cend(); ++it) {
        network->onAbandonRequest(it.key());
        Answer &answer = m_answers[it.value()];
        answer.timedOut = !m_cancelled;
        answer.error.insert(QStringLiteral("error_number"), m_cancelled ? 5 : 4);
        answer.error.insert(QStringLiteral("error_string"), m_cancelled ? tr("Operation Canceled") : tr("Request Timeout"));
        answer.error.insert(QStringLiteral("status_code"), m_cancelled ? 409 : 408);
        NetworkManager::handleErrorMessage(answer.error);
    }
    return m_answers;
}

void ServerProbe::cancel()
{
    m_cancelled = true;
    emit Finished();
}

void ServerProbe::onRequestReply(const IProperties &reply)
{
    const int id = reply.value(QStringLiteral("id")).toInt();
    if (!m_pending.contains(id))
        return;
    Answer &answer = m_answers[m_pending.take(id)];
    answer.error = IError(reply.value(QStringLiteral("error")).toHash());
    answer.certificate = reply.value(QStringLiteral("certificate")).toString();
    answer.came = true;
    if (m_pending.isEmpty())
        emit Finished();
}
