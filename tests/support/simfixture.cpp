#include "support/simfixture.h"

#include "document/document.h"

SimFixture::SimFixture() = default;
SimFixture::~SimFixture() = default;

bool SimFixture::start()
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return false;
    m_companyUid = m_server.addCompany(QStringLiteral("Kelstane Test"));
    SimState::User user;
    user.email = m_email;
    user.password = m_password;
    user.companyUid = m_companyUid;
    user.companyAdmin = true;
    m_server.addUser(user);
    m_projectUid = m_server.addProject(m_companyUid, QStringLiteral("Warehouse"));
    m_token = m_server.issueToken(m_email, m_companyUid);
    return true;
}

SimState::Project &SimFixture::project()
{
    return *m_server.state().project(m_projectUid);
}

QString SimFixture::url() const
{
    return m_server.baseUrl();
}

void SimFixture::bindDocument(Document *document) const
{
    IProperties properties = document->getProperties();
    properties.insert(QStringLiteral("url"), url());
    properties.insert(QStringLiteral("login"), m_email);
    properties.insert(QStringLiteral("password"), m_password);
    properties.insert(QStringLiteral("user_token"), m_token);
    properties.insert(QStringLiteral("access_login"), m_email);
    properties.insert(QStringLiteral("access_token"), m_token);
    properties.insert(QStringLiteral("project_token"), m_projectUid);
    properties.insert(QStringLiteral("company_uid"), m_companyUid);
    document->setProperties(properties);
    document->appendHeader(QStringLiteral("X-User-Email"), m_email);
    document->appendHeader(QStringLiteral("X-User-Token"), m_token);
    document->appendHeader(QStringLiteral("X-User-Project"), m_projectUid);
}
