/*
 * Runs a simulated server inside the test process and gives documents the state they have after a
 * login. start() comes first, because the address, the account and project() depend on it. One of
 * the bind methods then writes matching credentials into a document's properties and request
 * headers, after which goLive() can publish its nodes and open its stream. waitForOwnStream()
 * checks the document's socket as well as the server's state, so it sees the connection from both
 * ends.
 */
#include "support/simfixture.h"

#include "document/datanode.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "network/websocket.h"
#include "simserver/simdemo.h"
#include "simserver/simstream.h"

#include <QJsonObject>
#include <QTest>

IProperties demoServerItem(SimServer &server, const QString &demoProjectUid)
{
    const QString email = QString::fromLatin1(SimDemo::AdminEmail);
    // One token serves as both user and access token; no password goes into the properties.
    const QString token = server.issueToken(email);
    return IProperties{{"url", server.baseUrl()},
                       {"login", email},
                       {"user_token", token},
                       {"access_login", email},
                       {"access_token", token},
                       {"project_token", demoProjectUid},
                       {"project", QString::fromLatin1(SimDemo::ProjectName)}};
}

SimFixture::SimFixture() = default;
SimFixture::~SimFixture() = default;

bool SimFixture::start()
{
    // Port 0 lets the system pick a free port, so url() is useful only after this succeeds.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_account = m_server.seedTestAccount();
    return true;
}

SimState::Project &SimFixture::project()
{
    // Dereferences the lookup result, so the account must have been seeded by start().
    return *m_server.state().project(m_account.projectUid);
}

QString SimFixture::url() const
{
    return m_server.baseUrl();
}

void SimFixture::bindDocument(Document *document) const
{
    // Starts from the existing properties so that the keys not set here keep their values.
    IProperties properties = document->getProperties();
    properties.insert(QStringLiteral("url"), url());
    properties.insert(QStringLiteral("login"), m_account.email);
    properties.insert(QStringLiteral("password"), m_account.password);
    properties.insert(QStringLiteral("user_token"), m_account.token);
    properties.insert(QStringLiteral("access_login"), m_account.email);
    properties.insert(QStringLiteral("access_token"), m_account.token);
    properties.insert(QStringLiteral("project_token"), m_account.projectUid);
    properties.insert(QStringLiteral("company_uid"), m_account.companyUid);
    document->setProperties(properties);
    document->appendHeader(QStringLiteral("X-User-Email"), m_account.email);
    document->appendHeader(QStringLiteral("X-User-Token"), m_account.token);
    document->appendHeader(QStringLiteral("X-User-Project"), m_account.projectUid);
}

void SimFixture::bindDemoDocument(Document *document, const QString &demoProjectUid, const QString &user)
{
    const QString email = user.isEmpty() ? QString::fromLatin1(SimDemo::AdminEmail) : user;
    // Asks the server for a token on each call, unlike bindDocument(), which uses the one seeded
    // with the account.
    const QString token = m_server.issueToken(email);
    IProperties properties = document->getProperties();
    properties.insert(QStringLiteral("url"), url());
    properties.insert(QStringLiteral("login"), email);
    properties.insert(QStringLiteral("user_token"), token);
    properties.insert(QStringLiteral("access_login"), email);
    properties.insert(QStringLiteral("access_token"), token);
    properties.insert(QStringLiteral("project_token"), demoProjectUid);
    properties.insert(QStringLiteral("project"), QString::fromLatin1(SimDemo::ProjectName));
    document->setProperties(properties);
    document->appendHeader(QStringLiteral("X-User-Email"), email);
    document->appendHeader(QStringLiteral("X-User-Token"), token);
    document->appendHeader(QStringLiteral("X-User-Project"), demoProjectUid);
}

bool SimFixture::goLive(Document *document)
{
    // The nodes go to the fixture's own project, whichever project the document is bound to, and
    // are in place before the stream opens.
    for (DataNode *node : document->getNodesModel()->getAllNodes()) {
        m_server.addItem(m_account.projectUid, QStringLiteral("nodes"),
                         QJsonObject{{"uid", node->getUID()},
                                     {"mac_address", node->getMac()},
                                     {"node_id", node->getNodeID()},
                                     {"node_type", "WIN"}});
    }
    return document->openWebSocket() && waitForOwnStream(document);
}

bool SimFixture::waitForOwnStream(Document *document)
{
    WebSocket *socket = document->getWebSocket();
    if (!socket)
        return false;
    // The fixture's project, or the demo's when the document was bound to it.
    const QString project = document->getProjectToken();
    // qWaitFor() processes events between checks, so socket traffic is delivered while it waits.
    // While an earlier document's stream is still open, clientCount() is 2 and the wait goes on;
    // it gives up with false after Qt's default timeout.
    return QTest::qWaitFor([this, socket, project] {
        const SimStream *stream = m_server.stream();
        return socket->getStatus() == 2 && stream->clientCount() == 1
               && stream->subscriptions(project).size() == 3;
    });
}
