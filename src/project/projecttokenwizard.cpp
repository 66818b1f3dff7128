#include "project/projecttokenwizard.h"
#include "ui_projecttokenwizard.h"

#include "common/log.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/document.h"
#include "network/apiproject.h"
#include "project/chosenrowdelegate.h"
#include "project/logincombobox.h"
#include "project/recentdatamanager.h"
#include "project/savedpassword.h"
#include "project/serverdiscoverydialog.h"
#include "project/waitdialog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSignalBlocker>

#include <algorithm>

namespace {
const QString kUrl = QStringLiteral("url");
const QString kLogin = QStringLiteral("login");
const QString kPassword = QStringLiteral("password");
const QString kUserToken = QStringLiteral("user_token");
const QString kClientRole = QStringLiteral("client_role");
const QString kCompany = QStringLiteral("company");
const QString kCompanyUid = QStringLiteral("company_uid");
const QString kAccessLogin = QStringLiteral("access_login");
const QString kAccessToken = QStringLiteral("access_token");
const QString kProjectToken = QStringLiteral("project_token");
const QString kProject = QStringLiteral("project");
const QString kLocation = QStringLiteral("location");

const QString kHeaderEmail = QStringLiteral("X-User-Email");
const QString kHeaderToken = QStringLiteral("X-User-Token");
const QString kHeaderProject = QStringLiteral("X-User-Project");

const QString kHttps = QStringLiteral("https://");
const QString kHttp = QStringLiteral("http://");

// Members of the server's answers.
const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
const QString kPriv = QStringLiteral("priv");
const QString kUserParams = QStringLiteral("user_params");
const QString kAddress = QStringLiteral("address");

// Super administrators and system users choose a company and act for it with access
// credentials of its own; company administrators see every project of their company.
constexpr int kSystemRole = 2;
constexpr int kCompanyAdminRole = 1;
// An ordinary user is offered a project only from this privilege on.
constexpr int kProjectPrivilege = 7;

constexpr int kCompanyUidRole = Qt::UserRole + 4;
constexpr int kProjectNameRole = Qt::UserRole + 1;
constexpr int kProjectAddressRole = Qt::UserRole + 2;
constexpr int kProjectUidRole = Qt::UserRole + 3;

// A member as text: servers send uids as strings or numbers.
QString textOf(const QJsonValue &value)
{
    return value.toVariant().toString();
}

QString indented(const QJsonDocument &document)
{
    return ApiBase::maskSecrets(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}
} // namespace

ProjectTokenWizard::ProjectTokenWizard(QWidget *parent, eType type, Document *document, bool flag)
    : QWizard(parent)
    , ui(new Ui::ProjectTokenWizard)
    , m_type(type)
    , m_document(document)
    , m_flag(flag)
    , m_api(new ApiProject(document, this))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    switch (type) {
    case Download:
        setWindowTitle(tr("Download Project"));
        break;
    case Upload:
        setWindowTitle(tr("Upload Project"));
        break;
    case Synchronize:
        setWindowTitle(tr("Synchronize Project"));
        break;
    }

    for (auto hide : {&ProjectTokenWizard::hideMessage1, &ProjectTokenWizard::hideMessage2}) {
        connect(ui->field_server_1, &QComboBox::currentTextChanged, this, hide);
        connect(ui->field_login_1, &QComboBox::currentTextChanged, this, hide);
        connect(ui->field_password_1, &QLineEdit::textChanged, this, hide);
    }
    m_savedPassword = new SavedPassword(ui->field_login_1, ui->field_password_1, ui->field_save_1,
                                        [this] { return ui->field_server_1->currentText().trimmed(); }, this);
    connect(ui->field_server_1, &QComboBox::currentTextChanged, m_savedPassword, &SavedPassword::onServerChanged);
    connect(ui->table_companies_2, &QTableWidget::currentItemChanged, this, &ProjectTokenWizard::onCurrentItemChanged2);
    connect(ui->table_projects_3, &QTableWidget::currentItemChanged, this, &ProjectTokenWizard::onCurrentItemChanged3);
    // Finish takes the selected project, not the row that merely has the focus.
    ui->table_projects_3->setItemDelegate(new ChosenRowDelegate(ui->table_projects_3));
    connect(this, &QWizard::currentIdChanged, this, &ProjectTokenWizard::onCurrentIdChanged);
}

ProjectTokenWizard::~ProjectTokenWizard()
{
    delete ui;
}

// --- the run ---------------------------------------------------------------------------------

int ProjectTokenWizard::exec()
{
    // The list step puts the user's own credentials on the document; a wizard that ends
    // without a project must not leave them there for the next request of that document.
    const QHash<QString, QVariant> headers = m_document->getHeaders();

    setCursor(Qt::WaitCursor);
    auto *wait = new WaitDialog(this);
    wait->setWindowFlags(wait->windowFlags() | Qt::FramelessWindowHint);
    wait->setCursor(Qt::WaitCursor);
    wait->show();
    const int startPage = findStartPage();
    wait->close();
    delete wait;
    setCursor(Qt::ArrowCursor);

    if (startPage >= 0) {
        if (!m_settingsLoaded)
            loadSetting();
        const int result = QWizard::exec();
        if (result != QDialog::Accepted) {
            m_document->setHeaders(headers);
            return result;
        }
    }

    const IProperties properties = m_document->getProperties();
    m_document->appendHeader(kHeaderEmail, properties.getString(kAccessLogin));
    m_document->appendHeader(kHeaderToken, properties.getString(kAccessToken));
    m_document->appendHeader(kHeaderProject, properties.getString(kProjectToken));
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

int ProjectTokenWizard::findStartPage()
{
    if (m_flag)
        return 0;
    const IProperties properties = m_document->getProperties();
    const QString url = properties.getString(kUrl);
    if (url.isEmpty())
        return 0;
    if (!properties.getString(kAccessToken).isEmpty())
        return -1;

    if (properties.getString(kUserToken).isEmpty()) {
        const QString login = properties.getString(kLogin);
        if (login.isEmpty())
            return 0;
        loadSetting();
        const QString password = SavedPassword::savedFor(login, url);
        if (password.isEmpty())
            return 0;
        writeProperty(kPassword, password);
        if (!takeUserToken())
            return 0;
    }

    if (m_document->getProjectProperty(kProjectToken).isEmpty())
        return 0;
    if (!takeProjectsList() || !findProjectToken() || !takeAccess())
        return 0;
    return -1;
}

// --- the login steps ---------------------------------------------------------------------

bool ProjectTokenWizard::checkSecurity()
{
    const QString typed = m_document->getProjectProperty(kUrl);
    if (typed.startsWith(kHttps, Qt::CaseInsensitive) || typed.startsWith(kHttp, Qt::CaseInsensitive))
        return true;

    writeProperty(kUrl, kHttps + typed);
    ApiError secureError;
    if (!m_api->getWsHost(&secureError).isEmpty())
        return true;

    writeProperty(kUrl, kHttp + typed);
    ApiError plainError;
    if (!m_api->getWsHost(&plainError).isEmpty()) {
        // The log-in that follows would carry the password in the clear: the user decides.
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, this, windowTitle(),
            tr("The server %1 does not answer over HTTPS.\nDo you want to send your login and password "
               "unencrypted over HTTP?")
                .arg(typed),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return true;
        writeProperty(kUrl, typed);
        setError(QString());
        return false;
    }

    writeProperty(kUrl, typed);
    if (secureError.values() == plainError.values()) {
        setError(kHttps + typed + QStringLiteral(": ") + secureError.getMessage() + QLatin1Char('\n') + kHttp + typed
                 + QStringLiteral(": ") + plainError.getMessage());
    } else {
        setError(secureError);
    }
    return false;
}

bool ProjectTokenWizard::takeUserToken()
{
    const ApiError error = m_api->authorization();
    if (error.getLevel() >= ApiError::Warning) {
        setError(error);
        return false;
    }
    appendServer();
    appendLogin();
    saveSetting();
    return true;
}

bool ProjectTokenWizard::takeProjectsList()
{
    IProperties properties = m_document->getProperties();
    m_document->appendHeader(kHeaderEmail, properties.getString(kLogin));
    m_document->appendHeader(kHeaderToken, properties.getString(kUserToken));
    m_document->removeHeader(kHeaderProject);
    m_projects = QJsonArray();
    const QString projectToken = properties.getString(kProjectToken);
    const int role = properties.getInt(kClientRole, 0);

    if (role == kSystemRole) {
        ApiError error;
        const QJsonDocument answer = m_api->readCompanies(&error);
        if (error.getLevel() >= ApiError::Error) {
            setError(error);
            return false;
        }
        Log::log(LogMessage, QStringLiteral("Companies: ") + indented(answer), QStringLiteral("takeProjectsList"),
                 __LINE__, false);
        const QJsonArray companies = answer.object().value(QStringLiteral("companies")).toArray();
        for (const QJsonValue &companyValue : companies) {
            const QJsonObject company = companyValue.toObject();
            const QString uid = textOf(company.value(kUid));
            const QString name = textOf(company.value(kName));
            if (uid.isEmpty() || name.isEmpty())
                continue;
            const QJsonObject owner{{kUid, uid}, {kName, name}};
            for (const QJsonValue &projectValue : company.value(QStringLiteral("projects")).toArray()) {
                QJsonObject project = projectValue.toObject();
                project.insert(kCompany, owner);
                m_projects.append(project);
                if (textOf(project.value(kUid)) == projectToken) {
                    properties.insert(kCompany, name);
                    properties.insert(kCompanyUid, uid);
                }
            }
        }
        m_document->setProperties(properties);
    } else {
        ApiError error;
        const QJsonDocument answer = m_api->readProjects(&error);
        if (error.getLevel() >= ApiError::Error) {
            setError(error);
            return false;
        }
        Log::log(LogMessage, QStringLiteral("Projects: ") + indented(answer), QStringLiteral("takeProjectsList"),
                 __LINE__, false);
        const QJsonObject owner{{kUid, properties.getString(kCompanyUid)}, {kName, properties.getString(kCompany)}};
        for (const QJsonValue &projectValue : answer.object().value(QStringLiteral("projects")).toArray()) {
            QJsonObject project = projectValue.toObject();
            if (role != kCompanyAdminRole && project.value(kPriv).toVariant().toInt() < kProjectPrivilege)
                continue;
            project.insert(kCompany, owner);
            m_projects.append(project);
        }
    }

    if (m_projects.isEmpty()) {
        setError(tr("You do not have access Morvande for your project. Please see your project administrator for "
                    "more information."));
        return false;
    }
    return true;
}

bool ProjectTokenWizard::findProjectToken()
{
    IProperties properties = m_document->getProperties();
    const QString projectToken = properties.getString(kProjectToken);
    for (const QJsonValue &value : qAsConst(m_projects)) {
        const QJsonObject project = value.toObject();
        if (textOf(project.value(kUid)) != projectToken)
            continue;
        properties.insert(kProjectToken, textOf(project.value(kUid)));
        properties.insert(kLocation, textOf(project.value(kUserParams).toObject().value(kAddress)));
        const QJsonObject company = project.value(kCompany).toObject();
        const QString companyUid = textOf(company.value(kUid));
        const QString companyName = textOf(company.value(kName));
        if (!companyUid.isEmpty())
            properties.insert(kCompanyUid, companyUid);
        if (!companyName.isEmpty())
            properties.insert(kCompany, companyName);
        m_document->setProperties(properties);
        return true;
    }
    return false;
}

bool ProjectTokenWizard::takeAccess()
{
    QString accessLogin;
    QString accessToken;
    if (m_document->getProperties().getInt(kClientRole, 0) == kSystemRole) {
        ApiError error;
        const QJsonDocument answer = m_api->readAccessCompany(m_document->getProjectProperty(kCompanyUid), &error);
        if (error.getLevel() >= ApiError::Error) {
            setError(error);
            return false;
        }
        const QJsonObject data = answer.object().value(QStringLiteral("data")).toObject();
        accessLogin = textOf(data.value(QStringLiteral("email")));
        accessToken = textOf(data.value(QStringLiteral("token")));
    } else {
        accessLogin = m_document->getProjectProperty(kLogin);
        accessToken = m_document->getProjectProperty(kUserToken);
    }
    // Every request of the project would be refused without a token; say so now rather
    // than hand the caller a document that only looks ready.
    if (accessToken.isEmpty()) {
        setError(tr("Authorization: the server gave no access token..."));
        return false;
    }

    IProperties properties = m_document->getProperties();
    properties.insert(kAccessLogin, accessLogin);
    properties.insert(kAccessToken, accessToken);
    m_document->setProperties(properties);
    return true;
}

void ProjectTokenWizard::appendServer()
{
    const QString server = ui->field_server_1->currentText();
    if (!server.isEmpty())
        RecentDataManager::GetInstance()->setServer(server);
}

void ProjectTokenWizard::appendLogin()
{
    const QString login = ui->field_login_1->currentText();
    if (login.isEmpty())
        return;
    const QString password = ui->field_save_1->isChecked() ? ui->field_password_1->text() : QString();
    RecentDataManager::GetInstance()->setCredential(login, ui->field_server_1->currentText(), password);
}

void ProjectTokenWizard::loadSetting()
{
    WindowGeometry::restore(this);
    m_settingsLoaded = true;
}

void ProjectTokenWizard::saveSetting()
{
    WindowGeometry::save(this);
}

void ProjectTokenWizard::writeProperty(const QString &key, const QVariant &value)
{
    IProperties properties = m_document->getProperties();
    properties.insert(key, value);
    m_document->setProperties(properties);
}

// --- pages -----------------------------------------------------------------------------------

int ProjectTokenWizard::nextId() const
{
    switch (currentId()) {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return -1;
    }
}

void ProjectTokenWizard::initializePage(int id)
{
    // Pages 1 and 2 are filled by the check of the page before them, so that they are
    // entered with their content ready.
    if (id == 0)
        initPage1();
    QWizard::initializePage(id);
}

bool ProjectTokenWizard::validateCurrentPage()
{
    switch (currentId()) {
    case 0:
        return checkPage1();
    case 1:
        return checkPage2();
    case 2:
        return checkPage3();
    default:
        return true;
    }
}

void ProjectTokenWizard::initPage1()
{
    hideMessage1();
    const IProperties properties = m_document->getProperties();
    QString url = properties.getString(kUrl);
    QString login = properties.getString(kLogin);

    RecentDataManager *recent = RecentDataManager::GetInstance();
    // Nothing given (a download started from the menu): the last server is proposed with the
    // log-in last used on it.
    if (url.trimmed().isEmpty() && login.trimmed().isEmpty()) {
        url = recent->getServers().value(0);
        const QList<RecentDataManager::Credential> credentials = recent->getCredentials();
        const QString site = RecentDataManager::TrimUrl(url);
        const auto usedThere = std::find_if(credentials.begin(), credentials.end(),
                                            [&](const RecentDataManager::Credential &c) { return c.site == site; });
        login = usedThere != credentials.end() ? usedThere->login : QString();
    }
    ui->field_server_1->clear();
    ui->field_server_1->addItems(recent->getServers());
    ui->field_server_1->setEditText(RecentDataManager::withoutPassword(url));

    const RecentDataManager::Credential credential = recent->getCredential(login, url);
    {
        const QSignalBlocker blocker(ui->field_login_1);
        initLoginCombobox(ui->field_login_1, recent->getCredentials(), credential);
    }
    m_savedPassword->show();
}

bool ProjectTokenWizard::checkPage1()
{
    QString server = checkField(ui->field_server_1->lineEdit(), tr("Host name is empty..."));
    if (server.isEmpty())
        return false;
    // A password written into the address is a credential: the address is kept, shown and
    // remembered without it, and it fills an empty password field.
    QString addressPassword;
    server = RecentDataManager::withoutPassword(server, &addressPassword);
    if (!addressPassword.isEmpty()) {
        ui->field_server_1->setEditText(server);
        if (ui->field_password_1->text().isEmpty())
            ui->field_password_1->setText(addressPassword);
    }
    const QString login = checkField(ui->field_login_1->lineEdit(), tr("User login (e-mail) is empty..."));
    if (login.isEmpty())
        return false;
    // Blanks may belong to a password: it is sent and stored as typed.
    const QString password = ui->field_password_1->text();
    if (password.trimmed().isEmpty()) {
        setError(tr("Password is empty..."));
        ui->field_password_1->setFocus(Qt::OtherFocusReason);
        return false;
    }

    IProperties properties = m_document->getProperties();
    properties.insert(kUrl, server);
    properties.insert(kLogin, login);
    properties.insert(kPassword, password);
    m_document->setProperties(properties);

    if (!checkSecurity() || !takeUserToken() || !takeProjectsList())
        return false;
    initPage2();
    return true;
}

void ProjectTokenWizard::initPage2()
{
    hideMessage2();
    const IProperties properties = m_document->getProperties();
    ui->label_server_value_2->setText(properties.getString(kUrl));
    QTableWidget *table = ui->table_companies_2;
    table->setRowCount(0);

    QMap<QString, QString> companies;  // uid to name
    for (const QJsonValue &value : qAsConst(m_projects)) {
        const QJsonObject project = value.toObject();
        if (!project.contains(kCompany))
            continue;
        const QJsonObject company = project.value(kCompany).toObject();
        companies.insert(textOf(company.value(kUid)), textOf(company.value(kName)));
    }

    const QString documentCompany = properties.getString(kCompany);
    for (auto it = companies.cbegin(); it != companies.cend(); ++it) {
        const QString uid = it.key().trimmed();
        const QString name = it.value().trimmed();
        if (uid.isEmpty() || name.isEmpty() || findCompanyItem(name, uid))
            continue;
        auto *item = new QTableWidgetItem(name);
        item->setData(kCompanyUidRole, uid);
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, item);
        if (name == documentCompany) {
            item->setSelected(true);
            table->setCurrentItem(item);
        }
    }
    if (table->rowCount() == 1) {
        table->selectAll();
        table->setCurrentCell(0, 0);
    }
    table->sortItems(0, Qt::AscendingOrder);
}

bool ProjectTokenWizard::checkPage2()
{
    // The table takes the focus when the page opens, which makes its first row current
    // without selecting it: only a row the user can see chosen counts.
    QTableWidgetItem *item = ui->table_companies_2->currentItem();
    if (!item || !item->isSelected()) {
        setError(tr("Company is not selected..."));
        return false;
    }
    IProperties properties = m_document->getProperties();
    properties.insert(kCompany, item->text());
    properties.insert(kCompanyUid, item->data(kCompanyUidRole).toString());
    m_document->setProperties(properties);

    if (!takeAccess())
        return false;
    initPage3();
    return true;
}

void ProjectTokenWizard::initPage3()
{
    hideMessage3();
    const IProperties properties = m_document->getProperties();
    ui->label_server_value_3->setText(properties.getString(kUrl));
    ui->label_company_value_3->setText(properties.getString(kCompany));
    QTableWidget *table = ui->table_projects_3;
    table->setRowCount(0);

    const QString documentProject = properties.getString(kProject);
    const QString companyUid = properties.getString(kCompanyUid);
    for (const QJsonValue &value : qAsConst(m_projects)) {
        const QJsonObject project = value.toObject();
        if (textOf(project.value(kCompany).toObject().value(kUid)) != companyUid)
            continue;
        const QString name = textOf(project.value(kName));
        const QString uid = textOf(project.value(kUid));
        if (findProjectItem(name, uid))
            continue;
        const QString address = textOf(project.value(kUserParams).toObject().value(kAddress)).trimmed();
        const QString shown = address.isEmpty() ? name : name + QStringLiteral(" (") + address + QLatin1Char(')');
        auto *item = new QTableWidgetItem(shown);
        item->setData(kProjectNameRole, name);
        item->setData(kProjectAddressRole, address);
        item->setData(kProjectUidRole, uid);
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, item);
        if (name == documentProject) {
            table->setCurrentItem(item);
            table->selectRow(row);
        }
    }
    // The only project is the one chosen, as the only company is on the page before.
    if (table->rowCount() == 1) {
        table->selectRow(0);
        table->setCurrentCell(0, 0);
    }
    table->setFocus(Qt::ActiveWindowFocusReason);
    table->sortItems(0, Qt::AscendingOrder);
}

bool ProjectTokenWizard::checkPage3()
{
    const QList<QTableWidgetItem *> selected = ui->table_projects_3->selectedItems();
    if (selected.isEmpty()) {
        setError(tr("Project is not selected..."));
        return false;
    }
    QTableWidgetItem *item = selected.first();
    const QString uid = item->data(kProjectUidRole).toString();
    if (uid.isEmpty()) {
        setError(tr("Uknown project token..."));
        return false;
    }
    IProperties properties = m_document->getProperties();
    if (properties.getString(kAccessToken).isEmpty()) {
        setError(tr("Access login or token is not initial..."));
        return false;
    }
    properties.insert(kProjectToken, uid);
    properties.insert(kProject, item->data(kProjectNameRole).toString());
    properties.insert(kLocation, item->data(kProjectAddressRole).toString());
    m_document->setProperties(properties);
    return true;
}

QString ProjectTokenWizard::checkField(QLineEdit *edit, const QString &message) const
{
    const QString text = edit->text().trimmed();
    if (text != edit->text())
        edit->setText(text);
    if (text.isEmpty()) {
        setError(message);
        edit->setFocus(Qt::OtherFocusReason);
    }
    return text;
}

QTableWidgetItem *ProjectTokenWizard::findCompanyItem(const QString &name, const QString &uid) const
{
    const QTableWidget *table = ui->table_companies_2;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, 0);
        if (item && item->text() == name && item->data(kCompanyUidRole) == QVariant(uid))
            return item;
    }
    return nullptr;
}

QTableWidgetItem *ProjectTokenWizard::findProjectItem(const QString &name, const QString &uid) const
{
    const QTableWidget *table = ui->table_projects_3;
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, 0);
        if (item && item->data(kProjectNameRole) == QVariant(name) && item->data(kProjectUidRole) == QVariant(uid))
            return item;
    }
    return nullptr;
}

// --- errors ----------------------------------------------------------------------------------

void ProjectTokenWizard::setError(const QString &text) const
{
    switch (currentId()) {
    case 0:
        showError(ui->label_error_image_1, ui->label_error_message_1, text);
        break;
    case 1:
        showError(ui->label_error_image_2, ui->label_error_message_2, text);
        break;
    case 2:
        showError(ui->label_error_image_3, ui->label_error_message_3, text);
        break;
    default:
        break;
    }
}

void ProjectTokenWizard::setError(const ApiError &error)
{
    if (error.isEmpty() || error.getMessage().isEmpty()) {
        setError(QString());
        return;
    }
    QString text = QStringLiteral(" %1: %2").arg(error.getObject(), error.getMessage());
    const QVariant doc = error.getDoc();
    const QJsonDocument answer =
        doc.canConvert<QJsonDocument>() ? doc.value<QJsonDocument>() : QJsonDocument::fromJson(doc.toByteArray());
    const QString serverError = answer.object().value(QStringLiteral("error")).toString();
    if (!serverError.isEmpty())
        text += QLatin1Char('\n') + serverError;
    setError(text);
}

void ProjectTokenWizard::showError(QLabel *image, QLabel *message, const QString &text) const
{
    // A server's reason, or the address typed, may quote a secret.
    if (!text.isEmpty())
        message->setText(ApiBase::maskSecrets(text));
    image->setVisible(!text.isEmpty());
    message->setVisible(!text.isEmpty());
}

void ProjectTokenWizard::hideMessage1()
{
    showError(ui->label_error_image_1, ui->label_error_message_1, QString());
}

void ProjectTokenWizard::hideMessage2()
{
    showError(ui->label_error_image_2, ui->label_error_message_2, QString());
}

void ProjectTokenWizard::hideMessage3()
{
    showError(ui->label_error_image_3, ui->label_error_message_3, QString());
}

void ProjectTokenWizard::onCurrentItemChanged2(QTableWidgetItem *, QTableWidgetItem *)
{
    hideMessage2();
}

void ProjectTokenWizard::onCurrentItemChanged3(QTableWidgetItem *, QTableWidgetItem *)
{
    hideMessage3();
}

void ProjectTokenWizard::onCurrentIdChanged(int id)
{
    // A user of a single company has nothing to choose on the company page when moving
    // forward; going back from the project page still shows it.
    if (id == 1 && m_previousId <= 0 && ui->table_companies_2->rowCount() == 1)
        next();
    m_previousId = id;
}

// --- first page widgets --------------------------------------------------------------------

void ProjectTokenWizard::on_field_login_1_currentIndexChanged(const QString &)
{
    m_savedPassword->onLoginChosen();
}

void ProjectTokenWizard::on_button_discovery_clicked()
{
    ServerDiscoveryDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted && !dialog.getResult().isEmpty())
        ui->field_server_1->setEditText(dialog.getResult());
}

void ProjectTokenWizard::on_button_show_1_pressed()
{
    ui->field_password_1->setEchoMode(QLineEdit::Normal);
}

void ProjectTokenWizard::on_button_show_1_released()
{
    ui->button_show_1->setChecked(false);
    ui->field_password_1->setEchoMode(QLineEdit::Password);
}
