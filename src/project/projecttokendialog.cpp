#include "project/projecttokendialog.h"

#include "common/promptservice.h"
#include "common/utils.h"
#include "common/windowgeometry.h"
#include "document/document.h"
#include "network/apiproject.h"
#include "project/logincombobox.h"
#include "project/recentdatamanager.h"
#include "project/savedpassword.h"
#include "project/waitdialog.h"
#include "ui_projecttokendialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalBlocker>

namespace {
const QString kUrl = QStringLiteral("url");
const QString kLogin = QStringLiteral("login");
const QString kPassword = QStringLiteral("password");
const QString kCompany = QStringLiteral("company");
const QString kCompanyUid = QStringLiteral("company_uid");
const QString kProject = QStringLiteral("project");
const QString kClientRole = QStringLiteral("client_role");
const QString kUserToken = QStringLiteral("user_token");
const QString kAccessLogin = QStringLiteral("access_login");
const QString kAccessToken = QStringLiteral("access_token");
const QString kHeaderEmail = QStringLiteral("X-User-Email");
const QString kHeaderToken = QStringLiteral("X-User-Token");
// Super administrators and system users act for a company with access credentials of its own.
constexpr int kSystemRole = 2;

// Whether the server lists the project among the account's: a list that could not be read
// tells nothing, and counts as yes.
bool serverHasProject(Document *document)
{
    ApiError error;
    const QJsonDocument answer = ApiProject(document).readProjects(&error);
    if (error.getLevel() >= ApiError::Error)
        return true;
    const QString token = document->getProjectToken();
    const QJsonArray projects = answer.object().value(QStringLiteral("projects")).toArray();
    for (const QJsonValue &project : projects) {
        if (project.toObject().value(QStringLiteral("uid")).toString() == token)
            return true;
    }
    return false;
}

void restore(IProperties &properties, const IProperties &snapshot, const QString &key)
{
    if (snapshot.contains(key))
        properties.insert(key, snapshot.value(key));
    else
        properties.remove(key);
}
} // namespace

ProjectTokenDialog::ProjectTokenDialog(QWidget *parent, Document *document, bool showForm)
    : QDialog(parent)
    , m_document(document)
    , m_api(new ApiProject(document))
    , m_showForm(showForm)
{
}

ProjectTokenDialog::~ProjectTokenDialog()
{
    // A dialog that never showed its form has no geometry worth keeping.
    if (ui)
        writeSettings();
    delete ui;
    delete m_api;
}

int ProjectTokenDialog::exec()
{
    if (m_showForm) {
        init();
        return QDialog::exec();
    }

    setCursor(Qt::WaitCursor);
    auto *wait = new WaitDialog(this);
    wait->setWindowFlags(wait->windowFlags() | Qt::FramelessWindowHint);
    wait->setCursor(Qt::WaitCursor);
    wait->show();
    const QString accessToken = m_document->getProperties().getString(kAccessToken, QString());
    bool granted = !accessToken.isEmpty() && refreshAccessToken();
    if (!granted)
        granted = createAccessToken();
    wait->close();
    delete wait;
    setCursor(Qt::ArrowCursor);

    if (granted) {
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    init();
    return QDialog::exec();
}

void ProjectTokenDialog::init()
{
    if (!ui) {
        ui = new Ui::ProjectTokenDialog;
        ui->setupUi(this);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        readSettings();
        m_savedPassword = new SavedPassword(ui->field_login, ui->field_password, ui->field_save,
                                            [this] { return m_document->getProjectProperty(kUrl); }, this);
    }
    // After the server ended the session the form is a log-in, not a synchronisation.
    if (m_proposeLogin)
        setWindowTitle(tr("Log in again"));
    showMessage(m_error);

    const IProperties properties = m_document->getProperties();
    ui->field_server->setText(properties.getString(kUrl, QString()));
    ui->field_company->setText(properties.getString(kCompany, QString()));
    ui->field_project->setText(properties.getString(kProject, QString()));

    RecentDataManager *recent = RecentDataManager::GetInstance();
    const RecentDataManager::Credential credential =
        recent->getCredential(properties.getString(kLogin, QString()), properties.getString(kUrl, QString()));
    {
        const QSignalBlocker blocker(ui->field_login);
        initLoginCombobox(ui->field_login, recent->getCredentials(), credential);
        if (m_proposeLogin && ui->field_login->currentIndex() < 0)
            ui->field_login->setEditText(properties.getString(kLogin, QString()));
    }
    m_savedPassword->show();
    // With the login given, what is left to type is the password.
    if (m_proposeLogin && !ui->field_login->currentText().isEmpty() && ui->field_password->text().isEmpty())
        ui->field_password->setFocus();
}

bool ProjectTokenDialog::refreshAccessToken()
{
    const IError result = m_api->refreshUserToken();
    m_error = ApiError();
    m_error.values() = result.values();
    m_error.insert(QStringLiteral("level"), result.getMessage().isEmpty() ? ApiError::NoError : ApiError::Error);
    return m_error.getLevel() < ApiError::Error;
}

bool ProjectTokenDialog::createAccessToken()
{
    const IProperties snapshot = m_document->getProperties();
    const QString companyUid = snapshot.getString(kCompanyUid, QString());

    m_error = m_api->authorization();
    if (m_error.getLevel() >= ApiError::Error)
        return false;

    IProperties properties = m_document->getProperties();
    QString accessLogin;
    QString accessToken;
    if (properties.getInt(kClientRole, 0) == kSystemRole) {
        ApiError error;
        const QJsonDocument answer = m_api->readAccessCompany(companyUid, &error);
        m_error = error;
        if (m_error.getLevel() >= ApiError::Error)
            return false;
        const QJsonObject data = answer.object().value(QStringLiteral("data")).toObject();
        accessLogin = data.value(QStringLiteral("email")).toVariant().toString();
        accessToken = data.value(QStringLiteral("token")).toVariant().toString();
    } else {
        accessLogin = snapshot.getString(kLogin, QString());
        accessToken = properties.getString(kUserToken, QString());
    }
    // Without a token every later request would be refused; say so here rather than
    // report success.
    if (accessToken.isEmpty()) {
        m_error = ApiError(tr("Authorization: the server gave no access token..."), tr("Authorization"), QString(),
                           ApiError::Error, ApiError::Request);
        return false;
    }

    // The log-in replaced the company with the user's own (or removed it for a system
    // user); the project stays with the company it belongs to.
    restore(properties, snapshot, kCompany);
    restore(properties, snapshot, kCompanyUid);
    properties.insert(kAccessLogin, accessLogin);
    properties.insert(kAccessToken, accessToken);
    m_document->setProperties(properties);
    m_document->appendHeader(kHeaderEmail, accessLogin);
    m_document->appendHeader(kHeaderToken, accessToken);
    return m_error.getLevel() < ApiError::Error;
}

void ProjectTokenDialog::showMessage(const QString &text) const
{
    if (!ui)
        return;
    // A server's reason may quote a secret.
    if (!text.isEmpty())
        ui->label_error_message->setText(ApiBase::maskSecrets(text));
    ui->label_error_image->setVisible(!text.isEmpty());
    ui->label_error_message->setVisible(!text.isEmpty());
}

void ProjectTokenDialog::showMessage(const ApiError &error) const
{
    showMessage(error.getLevel() != ApiError::NoError ? error.getMessage() : QString());
}

void ProjectTokenDialog::hideMessage()
{
    showMessage(QString());
}

QString ProjectTokenDialog::checkField(QLineEdit *edit, const QString &message) const
{
    const QString text = edit->text().trimmed();
    if (text != edit->text())
        edit->setText(text);
    if (text.isEmpty()) {
        showMessage(message);
        edit->setFocus();
    }
    return text;
}

void ProjectTokenDialog::on_buttons_accepted()
{
    hideMessage();
    const QString site = ui->field_server->text().trimmed();
    const QString login = checkField(ui->field_login->lineEdit(), tr("User login (e-mail) is empty..."));
    if (login.isEmpty())
        return;
    // Blanks may belong to a password: it is sent and stored as typed.
    const QString password = ui->field_password->text();
    if (password.trimmed().isEmpty()) {
        showMessage(tr("Password is empty..."));
        ui->field_password->setFocus();
        return;
    }

    IProperties properties = m_document->getProperties();
    properties.insert(kLogin, login);
    properties.insert(kPassword, password);
    m_document->setProperties(properties);

    if (createAccessToken()) {
        RecentDataManager::GetInstance()->setCredential(login, site,
                                                        ui->field_save->isChecked() ? password : QString());
        accept();
    } else {
        showMessage(m_error);
    }
}

void ProjectTokenDialog::on_buttons_rejected()
{
    reject();
}

void ProjectTokenDialog::on_field_login_currentIndexChanged(const QString &)
{
    m_savedPassword->onLoginChosen();
}

void ProjectTokenDialog::on_button_show_pressed()
{
    ui->field_password->setEchoMode(QLineEdit::Normal);
}

void ProjectTokenDialog::on_button_show_released()
{
    ui->button_show->setChecked(false);
    ui->field_password->setEchoMode(QLineEdit::Password);
}

void ProjectTokenDialog::readSettings()
{
    WindowGeometry::restore(this);
}

void ProjectTokenDialog::writeSettings()
{
    WindowGeometry::save(this);
}

bool ProjectTokenDialog::logInAgain(QWidget *parent, Document *document)
{
    ProjectTokenDialog login(parent, document, true);
    login.proposeDocumentLogin();
    if (login.exec() != QDialog::Accepted)
        return false;
    if (!document->isSessionEnded())
        return true;
    if (!serverHasProject(document)) {
        const QString url = document->getProjectProperty(kUrl);
        PromptService::getInstance()->message(
            QMessageBox::Warning, parent, tr("Server session ended"),
            tr("You are logged in again, but the server %1 no longer has the project \"%2\" for this account. "
               "The project stays open here as it is, without live data; \"Save as\" keeps it in a file.")
                .arg(fullHttpUrl(hostFromUrl(url), isSecureUrl(url)), document->getProjectName()),
            QMessageBox::Ok);
        return false;
    }
    document->resumeSession();
    return true;
}

bool ProjectTokenDialog::logInFirst(QWidget *parent, Document *document)
{
    if (!document || document->isLoadFromFile() || !document->isSessionEnded())
        return true;
    return logInAgain(parent, document);
}
