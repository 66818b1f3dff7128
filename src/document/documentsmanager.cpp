/*
 * Switches the current document in a fixed order, closing the old one, storing the new, opening it
 * and then signalling, so that receivers find the switch done.
 */
#include "document/documentsmanager.h"

#include "document/document.h"

DocumentsManager *DocumentsManager::m_instance = nullptr;

DocumentsManager *DocumentsManager::Instance()
{
    if (!m_instance)
        m_instance = new DocumentsManager();
    return m_instance;
}

void DocumentsManager::Shut()
{
    delete m_instance;
    m_instance = nullptr;
}

Document *DocumentsManager::getCurrentDocument() const
{
    QMutexLocker lock(&m_mutex);
    return m_current.data();
}

void DocumentsManager::setCurrentDocument(Document *document)
{
    // Closing the current document empties its places: making it current again must not.
    Document *previous = getCurrentDocument();
    if (document == previous)
        return;
    if (previous)
        previous->close();
    {
        // The lock covers only the assignment: this QMutex is not recursive, so a close() or
        // open() asking for the current document under it would deadlock.
        QMutexLocker lock(&m_mutex);
        m_current = document;
    }
    if (document)
        document->open();
    emit CurrentDocumentChanged(document, previous);
}
