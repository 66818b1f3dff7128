#pragma once

#include <QObject>
#include <QPointer>

class Document;

// The registry of the one current document. Making a document current closes the previous one
// (its server replies stop, its places are saved and emptied) and opens the new one.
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
    QPointer<Document> m_current;
    static DocumentsManager *m_instance;
};
