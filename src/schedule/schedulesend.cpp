#include "schedule/schedulesend.h"

#include "document/document.h"

#include <algorithm>
#include <utility>

ScheduleSend::ScheduleSend(Document *document, const ApiParameters::ParameterList &writes, const QString &parameter,
                           QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_api(document)
    , m_writes(writes)
    , m_parameter(parameter)
{
    connect(&m_api, &ApiBase::RequestReply, this, &ScheduleSend::onReply);
}

void ScheduleSend::start()
{
    QList<int> all;
    for (int i = 0; i < m_writes.size(); ++i)
        all.append(i);
    post(all);
    if (m_posted.isEmpty())
        emit finished();
}

void ScheduleSend::post(const QList<int> &writes)
{
    for (int index : writes) {
        const auto &write = m_writes.at(index);
        m_posted.insert(m_api.asyncSendParameter(write.first, m_parameter, write.second), index);
    }
}

void ScheduleSend::onReply(const IProperties &reply)
{
    const auto posted = m_posted.constFind(reply.value(QStringLiteral("id")).toInt());
    if (posted == m_posted.constEnd())
        return;
    const int index = posted.value();
    m_posted.erase(posted);
    if (!m_document) {
        // The project is gone: nothing to repair, nobody to tell.
        m_posted.clear();
        emit finished();
        return;
    }
    const IError error(reply.value(QStringLiteral("error")).toHash());
    if (!m_stopped && ApiBase::isRefusal(error)) {
        // Every later write would be refused as well: the rest wait for the repair.
        // An abandoned request is answered at once, by a call back into this slot.
        const QHash<int, int> rest = std::exchange(m_posted, {});
        QList<int> again{index};
        for (auto it = rest.cbegin(); it != rest.cend(); ++it) {
            again.append(it.value());
            emit m_api.AbandonRequest(it.key());
        }
        std::sort(again.begin(), again.end());
        const bool repairable =
            !m_repaired && m_document->getProperties().contains(QStringLiteral("access_token"));
        m_repaired = true;
        // The repair waits for its answer: the send may be gone when it comes.
        const QPointer<ScheduleSend> alive(this);
        const bool mended = repairable && m_api.renewAccessToken().getMessage().isEmpty();
        if (!alive)
            return;
        if (mended && m_document)
            post(again);
        else if (m_document)
            stop(error);
    }
    if (m_posted.isEmpty())
        emit finished();
}

void ScheduleSend::stop(const IError &error)
{
    m_stopped = true;
    if (m_document) {
        m_document->endSession(
            tr("%1 refused: %2").arg(ApiParameters::m_win_message_que, error.getMessage()));
    }
    emit refused(ApiBase::refusalText(error));
}
