#pragma once

#include "simserver/simserver.h"

#include <QString>

class Document;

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

    SimServer &server() { return m_server; }
    SimState::Project &project();

    QString url() const;
    QString companyUid() const { return m_companyUid; }
    QString projectUid() const { return m_projectUid; }
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString token() const { return m_token; }

private:
    SimServer m_server;
    QString m_companyUid;
    QString m_projectUid;
    QString m_email = QStringLiteral("installer@kelstane.example");
    QString m_password = QStringLiteral("secret-pass");
    QString m_token;
};
