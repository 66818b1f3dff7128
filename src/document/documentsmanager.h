#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>

class Document;

// The registry of the one current document. Making a document current closes the previous one
// (its server replies stop, its places are saved and emptied) and opens the new one; that is
// done on the GUI thread. The current document may be asked from any thread (an import's job
// asks for it): the pointer is kept under a lock.
class DocumentsManager : public QObject
{
    Q_OBJECT
public:
    static DocumentsManager *Instance();
    static void Shut();

    Document *getCurrentDocument() const;
    void setCurrentDocument(Document *document);

signals:
    void CurrentDocumentChanged(Document *current, Document *previous);

private:
    DocumentsManager() = default;
    mutable QMutex m_mutex;
    QPointer<Document> m_current;
    static DocumentsManager *m_instance;
};
