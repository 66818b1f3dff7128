#pragma once

#include <QString>

class Document;
class SimServer;
struct SimAccount;

// Binds a document to a project of a simulated server as the login screens would: server
// address, project token, stream credentials and the request headers.
void bindDocumentToServer(Document *document, const SimServer &server, const SimAccount &account);
