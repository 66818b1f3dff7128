#pragma once

#include "document/document.h"
#include "document/documentsmanager.h"

#include <QCoreApplication>
#include <QEvent>

// Drops whatever document is current when a test ends, before the window and the
// documents of the test go: declared after both, it is destroyed first.
struct CurrentDocumentReset
{
    ~CurrentDocumentReset() { DocumentsManager::Instance()->setCurrentDocument(nullptr); }
};

// Deletes whatever project the commands left current, before the window of the test goes:
// declared after the window, it is destroyed first. Projects the commands replaced are
// deleted later by the window; they go here too.
struct CurrentDocumentOwner
{
    ~CurrentDocumentOwner()
    {
        Document *document = DocumentsManager::Instance()->getCurrentDocument();
        DocumentsManager::Instance()->setCurrentDocument(nullptr);
        delete document;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
