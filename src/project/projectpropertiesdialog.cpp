/*
 * Shows a project's properties and, for a project loaded from a file, writes the edited values
 * back on OK. The constructor fills the fields and decides once, through m_fileProject, whether
 * they can be edited; the accept handler relies on the same flag. A changed LSB version is the one
 * value that can be refused, so it is dealt with before the others are stored.
 */
#include "project/projectpropertiesdialog.h"
#include "ui_projectpropertiesdialog.h"

#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"

#include <QApplication>
#include <QPushButton>

namespace {

// The location-service dialog exists only while it is open.
bool isLsbDialogOpen()
{
    const QString name = QStringLiteral("LsbDialog");
    // The name is searched both on the windows themselves and among all their descendants, so the
    // dialog is found whether it is a window of its own or embedded in another.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name || window->findChild<QWidget *>(name))
            return true;
    }
    return false;
}
}

ProjectPropertiesDialog::ProjectPropertiesDialog(QWidget *parent, Document *document)
    : QDialog(parent)
    , ui(new Ui::ProjectPropertiesDialog)
    , m_document(document)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Read once: the editable state of the fields, the choice of buttons and the accept handler
    // must agree for as long as the dialog lives.
    m_fileProject = m_document->isLoadFromFile();

    const QString url = m_document->getServerIP();
    // An empty server address is shown as a note that the project is a local file.
    ui->input_server->setText(url.isEmpty() ? tr("[created as a local file]") : url);
    ui->input_company->setText(m_document->getProjectProperty(QStringLiteral("company")));
    ui->input_project->setText(m_document->getProjectProperty(QStringLiteral("project")));
    ui->input_customer->setText(m_document->getProjectProperty(QStringLiteral("login")));
    const TDOAModel *tdoa = m_document->getTDOAModel();
    ui->input_tdoa_version->setValue(tdoa->getTDOAVersion());
    ui->input_lsb_version->setValue(tdoa->getLSBVersion());

    ui->input_server->setReadOnly(true);
    for (QLineEdit *edit : {ui->input_company, ui->input_project, ui->input_customer})
        edit->setReadOnly(!m_fileProject);
    // A clear button on a field that cannot change would do nothing.
    for (QLineEdit *edit : {ui->input_server, ui->input_company, ui->input_project, ui->input_customer})
        edit->setClearButtonEnabled(!edit->isReadOnly());
    ui->input_tdoa_version->setReadOnly(!m_fileProject);
    ui->input_lsb_version->setReadOnly(!m_fileProject);

    readSettings();
    // Replaces the whole button set. Close has the reject role, so on_buttonBox_accepted() is not
    // reached through it.
    if (!m_fileProject)
        ui->buttonBox->setStandardButtons(QDialogButtonBox::Close);
}

ProjectPropertiesDialog::~ProjectPropertiesDialog()
{
    // Saving here covers every way of closing the dialog, not just OK.
    writeSettings();
    delete ui;
}

void ProjectPropertiesDialog::readSettings()
{
    WindowGeometry::restore(this);
}

void ProjectPropertiesDialog::writeSettings()
{
    WindowGeometry::save(this);
}

void ProjectPropertiesDialog::on_buttonBox_accepted()
{
    if (m_fileProject) {
        TDOAModel *tdoa = m_document->getTDOAModel();
        const int lsbVersion = ui->input_lsb_version->value();
        // The model is told of a new version only when the number differs, so pressing OK on an
        // unchanged value neither triggers the change nor is blocked by an open Location Service
        // dialog.
        if (lsbVersion != tdoa->getLSBVersion()) {
            if (isLsbDialogOpen()) {
                PromptService::getInstance()->message(
                    QMessageBox::Warning, this, windowTitle(),
                    tr("The LSB version cannot be changed when the Location Service dialog is open."),
                    QMessageBox::Ok);
                // Returning before any setter has run leaves the document as it was and this
                // dialog open, with the user's entries still in the fields.
                return;
            }
            // Unlike the plain setter used by the new-project wizard, this call also takes the
            // project's anchors.
            tdoa->changeLsbVersion(m_document->getNodesModel()->getAnchors(), lsbVersion);
        }
        m_document->setCompanyName(ui->input_company->text().trimmed());
        m_document->setProjectName(ui->input_project->text().trimmed());
        m_document->setLogin(ui->input_customer->text().trimmed());
        tdoa->setTDOAVersion(ui->input_tdoa_version->value());
    }
    accept();
}
