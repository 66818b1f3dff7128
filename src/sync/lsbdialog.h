#pragma once

#include <QDialog>

class Document;

// The location-service window of a document. It is opened without blocking, deletes
// itself when closed, and exists under the object name "LsbDialog" exactly while open.
class LsbDialog : public QDialog
{
    Q_OBJECT
public:
    LsbDialog(QWidget *parent, Document *document);

    // Closes the window as Cancel would.
    void destroy();

private:
    Document *m_document = nullptr;
};
