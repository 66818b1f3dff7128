/*
 * Runs a two-page wizard that reads its starting values from a document and writes the answers
 * back when page 1 is confirmed. Page 0 takes the project's properties, and page 1 proposes a file
 * name and folder, using the project name from page 0 when the document has no path yet. Nothing
 * reaches the document until checkPage1() has passed its own checks, so leaving the wizard earlier
 * keeps it unchanged.
 */
#include "project/newprojectwizard.h"
#include "ui_newprojectwizard.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"
#include "document/document.h"
#include "document/tdoamodel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kProjectExtension = QStringLiteral(".ktv");

QString documentsDirSetting()
{
    return VornSetting::getInstance()->getString(QStringLiteral("documents_dir"));
}

QString firstDocumentsLocation()
{
    // standardLocations() lists the user's own writable folder first if there is one; an empty
    // list gives an empty string.
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return locations.isEmpty() ? QString() : locations.first();
}
}

NewProjectWizard::NewProjectWizard(QWidget *parent, Document *document)
    : QWizard(parent)
    , ui(new Ui::NewProjectWizard)
    , m_document(document)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

NewProjectWizard::~NewProjectWizard()
{
    delete ui;
}

void NewProjectWizard::initializePage(int id)
{
    if (id == 0)
        initPage0();
    else if (id == 1)
        initPage1();
    QWizard::initializePage(id);
}

bool NewProjectWizard::validateCurrentPage()
{
    // Page 1 has real checks; any other page goes to checkPage0(), which accepts. The base class
    // then still has its say, but by that time checkPage1() has already written to the document.
    const bool valid = currentId() == 1 ? checkPage1() : checkPage0();
    return valid && QWizard::validateCurrentPage();
}

void NewProjectWizard::initPage0()
{
    ui->input_company->setText(m_document->getProjectProperty(QStringLiteral("company")));
    ui->input_project->setText(m_document->getProjectProperty(QStringLiteral("project")));
    ui->input_customer->setText(m_document->getProjectProperty(QStringLiteral("login")));
    const TDOAModel *tdoa = m_document->getTDOAModel();
    ui->input_tdoa_version->setValue(tdoa->getTDOAVersion());
    ui->input_lsb_version->setValue(tdoa->getLSBVersion());
}

void NewProjectWizard::initPage1()
{
    // An existing path wins over the project name. For "/home/u/plan.ktv" the page shows the
    // folder "/home/u" and the name "plan"; the extension comes back in checkPage1().
    QString name = m_document->getFilePath();
    if (name.isEmpty())
        name = ui->input_project->text();
    QString folder = QFileInfo(name).path();
    // A bare name gives ".": propose the user's documents folder instead.
    if (folder.size() < 3) {
        folder = documentsDirSetting();
        if (folder.isEmpty())
            folder = firstDocumentsLocation();
    }
    const QString fileName = QFileInfo(name).baseName();
    const QFileInfo folderInfo(folder);
    // A folder that does not exist is replaced by its parent: a missing "/home/u/new" becomes
    // "/home/u". It goes up one level and does not test the result again.
    if (!folderInfo.isDir())
        folder = folderInfo.dir().path();
    ui->editor_filename->setText(fileName);
    ui->editor_dir->setText(folder);
}

bool NewProjectWizard::checkPage0()
{
    return true;
}

bool NewProjectWizard::checkPage1()
{
    if (ui->group_file->isChecked()) {
        QString name = ui->editor_filename->text();
        if (name.isEmpty()) {
            PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Warning"),
                                                  tr("The project file name is empty!"), QMessageBox::Cancel);
            return false;
        }
        // "plan" becomes "plan.ktv", while "Plan.KTV" stays as typed because the comparison
        // ignores case. This must come before the existence test, which has to look at the final
        // name.
        if (!name.endsWith(kProjectExtension, Qt::CaseInsensitive))
            name += kProjectExtension;
        const QFileInfo file(QDir(ui->editor_dir->text()), name);
        if (file.exists()) {
            const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
                QMessageBox::Warning, this, tr("Warning"),
                tr("'%1' already exists.\n(%2)\nDo you want to replace it?").arg(file.fileName(), file.absoluteFilePath()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            // Closing the question or choosing No keeps the wizard on this page with the document
            // untouched.
            if (answer != QMessageBox::Yes)
                return false;
        }
        // With the file group unchecked this is skipped and the document keeps the path it had.
        m_document->setFilePath(file.absoluteFilePath());
    }
    m_document->setCompanyName(ui->input_company->text());
    m_document->setProjectName(ui->input_project->text());
    m_document->setLogin(ui->input_customer->text());
    TDOAModel *tdoa = m_document->getTDOAModel();
    tdoa->setTDOAVersion(2);
    tdoa->setLSBVersion(ui->input_lsb_version->value());
    return true;
}

void NewProjectWizard::on_button_dir_clicked()
{
    QString start = ui->editor_dir->text();
    if (start.isEmpty() || !QFileInfo(start).isDir()) {
        const QString preference = documentsDirSetting();
        start = preference.isEmpty() ? firstDocumentsLocation() : QFileInfo(preference).dir().path();
    }
    const QString folder = PromptService::getInstance()->folder(this, tr("Select Directory"), start);
    // An empty answer from the folder prompt keeps the folder already in the field.
    if (!folder.isEmpty())
        ui->editor_dir->setText(folder);
}
