#pragma once

#include <QWizard>

class Document;

namespace Ui {
class NewProjectWizard;
}

// Collects what a new project needs before it becomes current: company, project name, the
// user's e-mail, the location-service version and, optionally, the project file's name and
// folder. It fills the document's project properties and its TDOA model's versions and
// writes nothing to disk: the file path it sets is where the next save goes.
class NewProjectWizard : public QWizard
{
    Q_OBJECT
public:
    NewProjectWizard(QWidget *parent, Document *document);
    ~NewProjectWizard() override;

    void initializePage(int id) override;
    bool validateCurrentPage() override;

    void initPage0();
    void initPage1();
    bool checkPage0();
    bool checkPage1();

private slots:
    void on_button_dir_clicked();

private:
    Ui::NewProjectWizard *ui = nullptr;
    Document *m_document = nullptr;
};
