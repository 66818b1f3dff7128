#pragma once

#include <QDialog>

class Document;

// The developer's test dialog: runs create, read, update and delete tests against the
// server of one project. Run modally by the main window's testing command.
class TestDialog : public QDialog
{
    Q_OBJECT
public:
    TestDialog(QWidget *parent, Document *document);
    ~TestDialog() override;

private:
    Document *m_document = nullptr;
};
