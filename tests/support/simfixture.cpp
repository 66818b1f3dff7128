#include "support/simfixture.h"

#include "document/document.h"

SimFixture::SimFixture() = default;
SimFixture::~SimFixture() = default;

bool SimFixture::start()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_account = m_server.seedTestAccount();
    return true;
}

SimState::Project &SimFixture::project()
{
    return *m_server.state().project(m_account.projectUid);
}

QString SimFixture::url() const
{
    return m_server.baseUrl();
}

void SimFixture::bindDocument(Document *document) const
{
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
