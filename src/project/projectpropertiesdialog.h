#pragma once

#include <QDialog>

class Document;

namespace Ui {
class ProjectPropertiesDialog;
}

// "Project Properties": the current project's server, company, name and user with its TDOA
// and location-service versions. A file project's values can be changed and are applied on
// OK; a server project's are shown read-only with only a Close button.
class ProjectPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    ProjectPropertiesDialog(QWidget *parent, Document *document);
    ~ProjectPropertiesDialog() override;

    void readSettings();
    void writeSettings();

private slots:
    void on_buttonBox_accepted();

private:
    Ui::ProjectPropertiesDialog *ui = nullptr;
    Document *m_document = nullptr;
    bool m_fileProject = false;
};
