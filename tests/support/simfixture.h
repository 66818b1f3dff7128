#pragma once

#include "simserver/simaccount.h"
#include "simserver/simserver.h"

#include "document/iproperties.h"

#include <QString>

class Document;

// The login properties a recent server item of the demo project carries, with working access
// (a fresh token of the demo's administrator): the login wizard steps over its form for them.
IProperties demoServerItem(SimServer &server, const QString &demoProjectUid);

// An in-process simulated location server on a loopback port with one company, one user
// and one project, and the login state a document has after the login screens.
class SimFixture
{
public:
    SimFixture();
    ~SimFixture();

    // Listens on an ephemeral loopback port and seeds the account; false when it cannot.
    bool start();

    // Gives the document the server address, the user's credentials and the request headers
    // of a completed login to the fixture's project.
    void bindDocument(Document *document) const;
    // The same for the demo's administrator (or another user of the demo company: email) and
    // the demo project seeded under the given uid, as a log-in through the download wizard
    // leaves them.
    void bindDemoDocument(Document *document, const QString &demoProjectUid, const QString &email = QString());
    // Puts the document's radio nodes on the simulated air (the project's "nodes") and opens
    // the document's stream; false unless that stream, the only one on the server, came up
    // with its subscriptions.
    bool goLive(Document *document);
    // Waits for the stream the document opened to be connected, alone on the server and
    // subscribed to its channels: the stream of an earlier document closes a while after that
    // document is gone, and its subscriptions count for the project until then.
    bool waitForOwnStream(Document *document);

    SimServer &server() { return m_server; }
    SimState::Project &project();

    QString url() const;
    QString companyUid() const { return m_account.companyUid; }
    QString projectUid() const { return m_account.projectUid; }
    QString email() const { return m_account.email; }
    QString password() const { return m_account.password; }
    QString token() const { return m_account.token; }

private:
    SimServer m_server;
    SimAccount m_account;
};
