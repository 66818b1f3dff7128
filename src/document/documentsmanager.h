#pragma once

#include <QObject>
#include <QPointer>

class Document;

// The registry of the one current document.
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
