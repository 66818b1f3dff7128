/*
 * Plays a second client of the simulated server and remembers what its saves left there.
 * download() has to come first, since save() commits the document it created. save() compares
 * snapshots of the server's project taken around the commit and adds the differences to m_saved
 * and m_made; takenOrChanged() later compares m_saved with a fresh snapshot.
 */
#include "support/seconduser.h"

#include "document/document.h"
#include "storage/committransfer.h"
#include "storage/downloadtransfer.h"
#include "support/simfixture.h"
#include "support/transferrun.h"

#include "simserver/simdemo.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every item of the project, "collection uid" to its stored form, and every open association
// as "association MAC@owner uid".
QHash<QString, QString> serverItems(const SimState::Project &project)
{
    QHash<QString, QString> items;
    for (auto it = project.collections.cbegin(); it != project.collections.cend(); ++it) {
        // QJsonObject keeps its keys sorted, so equal items give equal text and can be compared as
        // strings.
        for (const QJsonObject &item : it.value())
            items.insert(it.key() + QLatin1Char(' ') + item.value(QStringLiteral("uid")).toString(),
                         QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact)));
    }
    for (const QVector<SimState::Association> *list : {&project.anchorAssociations, &project.trackableAssociations}) {
        for (const SimState::Association &association : *list) {
            // An association gets only an upper-cased key with an empty value, so closing it
            // counts as gone and nothing about it can count as changed.
            if (association.open)
                items.insert(QStringLiteral("association %1@%2").arg(association.macAddress.toUpper(),
                                                                      association.ownerUid),
                             QString());
        }
    }
    return items;
}

} // namespace

SecondUser::SecondUser(SimFixture &sim, const QString &project)
    : m_sim(sim)
    , m_project(project)
{
}

SecondUser::~SecondUser() = default;

QString SecondUser::email()
{
    return QString::fromLatin1(SimDemo::InstallerEmail);
}

bool SecondUser::download()
{
    // Replaces any earlier document, which leaves pointers obtained from document() before this
    // call dangling.
    m_document = std::make_unique<Document>();
    m_sim.bindDemoDocument(m_document.get(), m_project, email());
    DownloadTransfer download(m_document.get());
    const TransferRun run = runTransfer(&download);
    if (!run.ok) {
        qWarning() << "second user's download:" << run.errors;
        return false;
    }
    m_document->setLoadFromServer();
    return true;
}

bool SecondUser::save(QStringList *errors)
{
    // Must be taken before the commit; changes made by someone else during the transfer would be
    // counted as this user's.
    const QHash<QString, QString> before = serverItems(*m_sim.server().state().project(m_project));
    CommitTransfer commit(m_document.get());
    const TransferRun run = runTransfer(&commit);
    if (errors)
        *errors = run.errors;
    // Compared even after a failed commit, so whatever part reached the server is recorded.
    const QHash<QString, QString> after = serverItems(*m_sim.server().state().project(m_project));
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // New items go into both m_made and m_saved, changed ones only into m_saved, where a later
        // save overwrites the stored form.
        const auto earlier = before.constFind(it.key());
        if (earlier == before.cend())
            m_made.insert(it.key());
        if (earlier == before.cend() || earlier.value() != it.value())
            m_saved.insert(it.key(), it.value());
    }
    return run.ok;
}

QStringList SecondUser::takenOrChanged() const
{
    const QHash<QString, QString> now = serverItems(*m_sim.server().state().project(m_project));
    QStringList lost;
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        const auto found = now.constFind(it.key());
        if (found == now.cend() || found.value() != it.value())
            lost << it.key();
    }
    lost.sort();
    return lost;
}
