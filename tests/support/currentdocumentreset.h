#pragma once

#include "document/documentsmanager.h"

// Drops whatever document is current when a test ends, before the window and the
// documents of the test go: declared after both, it is destroyed first.
struct CurrentDocumentReset
{
    ~CurrentDocumentReset() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }
};
