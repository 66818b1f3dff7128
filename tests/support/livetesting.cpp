/*
 * Puts a simulated server's address and an account's credentials into a document, both as
 * properties and as request headers.
 */
#include "support/livetesting.h"

#include "document/document.h"
#include "simserver/simaccount.h"
#include "simserver/simserver.h"

void bindDocumentToServer(Document *document, const SimServer &server, const SimAccount &account)
{
    // This is a copy: it is extended and set back as a whole, so properties not named here keep
    // their values.
    IProperties properties = document->getProperties();
    properties.insert(QStringLiteral("url"), server.baseUrl());
    properties.insert(QStringLiteral("project_token"), account.projectUid);
    properties.insert(QStringLiteral("access_login"), account.email);
    properties.insert(QStringLiteral("access_token"), account.token);
    properties.insert(QStringLiteral("login"), account.email);
    document->setProperties(properties);
    document->appendHeader(QStringLiteral("X-User-Email"), account.email);
    document->appendHeader(QStringLiteral("X-User-Token"), account.token);
    document->appendHeader(QStringLiteral("X-User-Project"), account.projectUid);
}
