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
    return m_current.data();
}

void DocumentsManager::setCurrentDocument(Document *document)
{
    if (document == m_current)
        return;
    Document *previous = m_current.data();
    m_current = document;
    emit CurrentDocumentChanged(document, previous);
}
