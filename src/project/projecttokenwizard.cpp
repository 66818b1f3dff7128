/*
 * Gives a document the access credentials and project it needs for requests to a server, silently
 * where the document and the remembered credentials suffice, otherwise on three pages: log-in,
 * company, project. The steps pass their results on through the document's properties, and the
 * project list through m_projects, so a step depends on what the one before it wrote. The check of
 * a page runs its steps and then fills the next page. exec() finally copies the access properties
 * into the request headers. Server calls run between beginWork() and endWork(); Cancel during one
 * sets m_cancelled, which ends the run once the step returns.
 */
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
#include "network/networkmanager.h"
#include "network/serverprobe.h"
#include "project/serverdiscoverydialog.h"
#include "project/waitdialog.h"

#include <QAbstractButton>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSignalBlocker>

#include <algorithm>

namespace {
// Keys of the document's properties. The steps exchange their results under these keys, so a step
// that reads one relies on an earlier step, or the document itself, having set it.
const QString kUrl = QStringLiteral("url");
const QString kLogin = QStringLiteral("login");
const QString kPassword = QStringLiteral("password");
const QString kUserToken = QStringLiteral("user_token");
const QString kClientRole = QStringLiteral("client_role");
// Has two uses: the document property with the company's name, and the member that
// takeProjectsList() adds to each project in m_projects, an object with the company's uid and
// name.
const QString kCompany = QStringLiteral("company");
const QString kCompanyUid = QStringLiteral("company_uid");
const QString kAccessLogin = QStringLiteral("access_login");
const QString kAccessToken = QStringLiteral("access_token");
const QString kProjectToken = QStringLiteral("project_token");
const QString kProject = QStringLiteral("project");
const QString kLocation = QStringLiteral("location");
const QString kCertificate = QStringLiteral("certificate");
const QString kSchemeHttps = QStringLiteral("https");
const QString kSchemeHttp = QStringLiteral("http");

// takeProjectsList() sets the first two to the user's own login and token and removes the third;
// exec() ends by setting all three from the access properties and the project token.
const QString kHeaderEmail = QStringLiteral("X-User-Email");
const QString kHeaderToken = QStringLiteral("X-User-Token");
const QString kHeaderProject = QStringLiteral("X-User-Project");

const QString kHttps = QStringLiteral("https://");
const QString kHttp = QStringLiteral("http://");

// Members of the server's answers.
const QString kUid = QStringLiteral("uid");
const QString kName = QStringLiteral("name");
// The user's privilege on a project. It is compared with kProjectPrivilege only for users who are
// neither system users nor company administrators.
const QString kPriv = QStringLiteral("priv");
const QString kUserParams = QStringLiteral("user_params");
const QString kAddress = QStringLiteral("address");

// Super administrators and system users choose a company and act for it with access
// credentials of its own; company administrators see every project of their company.
constexpr int kSystemRole = 2;
constexpr int kCompanyAdminRole = 1;
// An ordinary user is offered a project only from this privilege on.
constexpr int kProjectPrivilege = 7;

// Item data of the two tables: this role belongs to the company table, the three below to the
// project table. The uid has to travel with the item because rows are sorted after filling, so a
// row number says nothing about the position in m_projects.
constexpr int kCompanyUidRole = Qt::UserRole + 4;
constexpr int kProjectNameRole = Qt::UserRole + 1;
constexpr int kProjectAddressRole = Qt::UserRole + 2;
constexpr int kProjectUidRole = Qt::UserRole + 3;

// A member as text: servers send uids as strings or numbers.
QString textOf(const QJsonValue &value)
{
    // The number 42 and the string "42" both become "42", so uids from different answers can be
    // compared as text. A missing member becomes an empty string, which callers test for.
    return value.toVariant().toString();
}

// The answer as readable text for the log, with secrets masked first, since the server's answers
// may carry tokens.
QString indented(const QJsonDocument &document)
{
    return ApiBase::maskSecrets(QString::fromUtf8(document.toJson(QJsonDocument::Indented)));
}
} // namespace

// The API object, like the helpers made below, has the wizard as its parent and is deleted with
// it. It is built on the document, which is why the steps put their input into the document's
// properties before they call it.
ProjectTokenWizard::ProjectTokenWizard(QWidget *parent, eType type, Document *document, bool flag)
    : QWizard(parent)
    , ui(new Ui::ProjectTokenWizard)
    , m_type(type)
    , m_document(document)
    , m_flag(flag)
    , m_api(new ApiProject(document, this))
{
    // setupUi() also connects the on_<object>_<signal> slots by name. Renaming a widget in the
    // form without its slot leaves that slot unconnected, with no compile error.
    ui->setupUi(this);
    // The wizard (modal) or its busy window stays usable while a step waits: Cancel ends it.
    m_api->setUserInputDuringWaits(true);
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

    // The messages of the company page rest on the log-in as well, so a change of server, login or
    // password clears those of both pages. As setting a field from code does the same, a message
    // must be written after the fields are filled, not before.
    for (auto hide : {&ProjectTokenWizard::hideMessage1, &ProjectTokenWizard::hideMessage2}) {
        connect(ui->field_server_1, &QComboBox::currentTextChanged, this, hide);
        connect(ui->field_login_1, &QComboBox::currentTextChanged, this, hide);
        connect(ui->field_password_1, &QLineEdit::textChanged, this, hide);
    }
    // The server is passed as a function, not as text: the field is read anew at each use, so the
    // password lookup follows what stands there at that moment.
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
    // Frees only the structure of pointers made by the constructor; the widgets themselves are
    // children of the wizard and go with it.
    delete ui;
}

// --- the run ---------------------------------------------------------------------------------

int ProjectTokenWizard::exec()
{
    // The list step puts the user's own credentials on the document; a wizard that ends
    // without a project must not leave them there for the next request of that document.
    const QHash<QString, QVariant> headers = m_document->getHeaders();

    // Clears a Cancel left from an earlier run, which would otherwise end this one right after
    // findStartPage().
    m_cancelled = false;
    setCursor(Qt::WaitCursor);
    auto *wait = new WaitDialog(this);
    wait->setWindowFlags(wait->windowFlags() | Qt::FramelessWindowHint);
    wait->setCursor(Qt::WaitCursor);
    // Cancel in the busy window takes the same way as Cancel in the wizard: reject() sees m_wait,
    // notes the wish and stops the request, and findStartPage() then returns.
    connect(wait, &WaitDialog::CancelRequested, this, &ProjectTokenWizard::reject);
    // While m_wait is set the run counts as silent: beginWork() writes its text to the busy window
    // instead of a page, and reject() does not close the wizard.
    m_wait = wait;
    wait->show();
    const int startPage = findStartPage();
    // Reset before the window is deleted, so that beginWork() and reject() never meet a dangling
    // pointer and from here on work on the wizard's own pages.
    m_wait = nullptr;
    wait->close();
    delete wait;
    setCursor(Qt::ArrowCursor);

    // A Cancel in the silent part ends the whole run. findStartPage() returns 0 then as well, so
    // without this test the form would open for a user who has just cancelled.
    if (m_cancelled) {
        m_document->setHeaders(headers);
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // Here 0 means that the pages are needed and -1 that the document is ready. The number is not
    // used as a page id; the wizard opens on its own start page.
    if (startPage >= 0) {
        if (!m_settingsLoaded)
            loadSetting();
        // Accepted means that checkPage3() has stored a project and that an access token was
        // there. With any other result the headers go back to what they were before the run.
        const int result = QWizard::exec();
        if (result != QDialog::Accepted) {
            m_document->setHeaders(headers);
            return result;
        }
    }

    // Read again only now, since the steps have changed the properties meanwhile. These headers
    // replace the user's own credentials that takeProjectsList() set: a system user logged in as
    // himself, but the project is used with the company's access.
    const IProperties properties = m_document->getProperties();
    m_document->appendHeader(kHeaderEmail, properties.getString(kAccessLogin));
    m_document->appendHeader(kHeaderToken, properties.getString(kAccessToken));
    m_document->appendHeader(kHeaderProject, properties.getString(kProjectToken));
    // On the silent way QWizard::exec() never ran, so the result is set by hand to keep result()
    // in line with the value returned.
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

// Tries to do without the pages and gives -1 when that worked, 0 when the user is needed. A
// document with an address and an access token is taken as it is, without asking the server. With
// a user token alone the log-in is skipped and the list and the access are fetched; with neither,
// a saved password is tried first. Errors on the way are kept by setError() and shown when the
// first page opens.
int ProjectTokenWizard::findStartPage()
{
    // With the flag set the pages open in any case, even for a document that already has its
    // access token.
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
        // A successful takeUserToken() saves the window's geometry. The stored one is restored
        // first, so that a log-in without a visible form does not replace it with that of a window
        // the user never placed.
        loadSetting();
        const QString password = SavedPassword::savedFor(login, url);
        if (password.isEmpty())
            return 0;
        // Over https the saved password goes on its own only to the certificate it was
        // saved with; a server without one on record is asked on the first page.
        m_certificate.clear();
        if (RecentDataManager::schemeOf(url) == kSchemeHttps) {
            m_certificate = RecentDataManager::GetInstance()->getCredential(login, url).certificate;
            if (m_certificate.isEmpty())
                return 0;
        }
        // authorization() is called without arguments and works from the document, so the password
        // has to stand there before takeUserToken().
        writeProperty(kPassword, password);
        if (!takeUserToken())
            return 0;
    }

    // Without a project token there is nothing to look up in the list: the user has to choose a
    // project on the pages, even though the log-in itself may have succeeded.
    if (m_document->getProjectProperty(kProjectToken).isEmpty() || m_cancelled)
        return 0;
    // The order is fixed: findProjectToken() searches the list just read and writes the company of
    // the project found, and takeAccess() asks for the access of exactly that company. A project
    // missing from the list leads to the pages.
    if (!takeProjectsList() || m_cancelled || !findProjectToken() || !takeAccess())
        return 0;
    return -1;
}

// --- the login steps ---------------------------------------------------------------------

bool ProjectTokenWizard::checkSecurity()
{
    // Settles how the server is reached before any credentials are sent. It leaves the address
    // with its scheme in the "url" property and the certificate shown in m_certificate, empty for
    // http. The later steps choose between https and http by that property alone.
    const QString typed = m_document->getProjectProperty(kUrl);
    m_certificate.clear();
    const QString scheme = RecentDataManager::schemeOf(typed);
    // Typed with http://: the user chose to send the log-in as it is.
    if (scheme == kSchemeHttp)
        return true;
    if (!scheme.isEmpty() && scheme != kSchemeHttps) {
        setError(tr("The address \"%1\" begins with \"%2://\": a server is reached with \"https://\" or \"http://\".")
                     .arg(typed, scheme));
        return false;
    }
    const QString address = scheme.isEmpty() ? typed : typed.mid(typed.indexOf(QLatin1String("://")) + 3);
    // A colon after the host comes before a port: "htp:/127.0.0.1" is a scheme mistyped.
    const int colon = address.indexOf(QLatin1Char(':'));
    if (!address.startsWith(QLatin1Char('[')) && colon >= 0
        && (colon + 1 >= address.size() || !address.at(colon + 1).isDigit())) {
        setError(tr("\"%1\" is not a server's address: write it as \"https://host:port\" or \"http://host:port\".")
                     .arg(typed));
        return false;
    }

    // Nothing of the user's goes before the server is known: both schemes are asked at once,
    // within one request's limit.
    const QStringList schemes = scheme.isEmpty() ? QStringList{kSchemeHttps, kSchemeHttp} : QStringList{kSchemeHttps};
    beginWork(tr("Connecting to %1...").arg(address));
    ServerProbe probe;
    // Lets reject() cancel the probe while run() waits. The probe lives on this function's stack,
    // so the pointer is taken back as soon as run() returns.
    m_probe = &probe;
    const QList<ServerProbe::Answer> answers = probe.run(address, schemes);
    m_probe = nullptr;
    endWork();
    if (m_cancelled)
        return false;

    // The answers are read in the order of the schemes asked: the first is https, and a second
    // one, for http, exists only when no scheme was typed.
    const ServerProbe::Answer &secure = answers.at(0);
    if (secure.answered()) {
        // Kept for three later uses: checkCertificate() compares it with the one on record,
        // takeUserToken() pins the log-in to it, and appendLogin() stores it beside the password.
        m_certificate = secure.certificate;
        if (scheme.isEmpty())
            writeProperty(kUrl, secure.url);
        return true;
    }
    if (answers.size() > 1 && answers.at(1).answered()) {
        // A password saved for https never goes over http: the user types it for http.
        if (m_savedPassword->filledScheme() == kSchemeHttps) {
            // The emptied field makes this a two-step matter: the next press of Next stops at the
            // empty password until the user types one, and a typed password no longer counts as
            // the one filled in for https.
            ui->field_password_1->clear();
            ui->field_password_1->setFocus(Qt::OtherFocusReason);
            setError(tr("%1 answers only over HTTP. The password saved for it over HTTPS is not sent unencrypted: "
                        "type the password to log in over HTTP.")
                         .arg(address));
            return false;
        }
        // The log-in that follows would carry the password in the clear: the user decides.
        const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
            QMessageBox::Warning, this, windowTitle(),
            tr("The server %1 does not answer over HTTPS.\nDo you want to send your login and password "
               "unencrypted over HTTP?")
                .arg(typed),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            // The http address goes into the property, so checkCertificate() passes it without a
            // question and takeUserToken() logs in without a pin.
            writeProperty(kUrl, answers.at(1).url);
            return true;
        }
        setError(tr("Not logged in: %1 answers only over HTTP, and your login and password were not sent "
                    "unencrypted. Type the server's HTTPS address, or answer Yes to send them over HTTP.")
                     .arg(address));
        return false;
    }

    // The limit comes in milliseconds and is shown in whole seconds: 20000 would be shown as 20.
    const int seconds = ApiBase::waitLimitMs(Network::Get) / 1000;
    // One common sentence is enough when both schemes ran out of time. In other cases, also when a
    // single scheme was asked, each address gets a line with its own reason.
    const bool silent = std::all_of(answers.cbegin(), answers.cend(), [](const ServerProbe::Answer &a) { return a.timedOut; });
    if (silent && answers.size() > 1) {
        setError(tr("%1 did not answer within %2 seconds, neither over HTTPS nor over HTTP.").arg(address).arg(seconds));
        return false;
    }
    QStringList lines;
    for (const ServerProbe::Answer &answer : answers) {
        lines << answer.url + QStringLiteral(": ")
                     + (answer.timedOut ? tr("no answer within %1 seconds").arg(seconds) : answer.error.getMessage());
    }
    setError(lines.join(QLatin1Char('\n')));
    return false;
}

// The last stop before the password leaves: m_certificate, as checkSecurity() found it, is held
// against the one known for this login and server. Over http there is no certificate to compare.
bool ProjectTokenWizard::checkCertificate()
{
    const QString url = m_document->getProjectProperty(kUrl);
    if (RecentDataManager::schemeOf(url) != kSchemeHttps)
        return true;
    const QString login = m_document->getProjectProperty(kLogin);
    if (SavedPassword::confirmCertificate(this, windowTitle(), login, url, m_certificate))
        return true;
    // Says why the log-in stopped, since no request was made that could have failed with a message
    // of its own.
    setError(tr("Not logged in: the certificate of %1 is not the one your password was saved with, and the "
                "password was not sent.")
                 .arg(url));
    return false;
}

// Logs in with the url, login and password of the document. The silent run and the first page both
// come through here, and both must have set m_certificate before when the address is https.
bool ProjectTokenWizard::takeUserToken()
{
    const IProperties properties = m_document->getProperties();
    const QString url = properties.getString(kUrl);
    beginWork(tr("Logging in to %1 as %2...").arg(url, properties.getString(kLogin)));
    // Over https the password goes only over a connection that shows the certificate the
    // user knows of.
    const bool secure = RecentDataManager::schemeOf(url) == kSchemeHttps;
    // The pin holds for this one request and is removed right after it, whatever the outcome, so
    // it does not stay on m_api for the calls that follow.
    m_api->setCertificatePin(secure ? m_certificate : QString());
    const ApiError error = m_api->authorization();
    m_api->setCertificatePin(QString());
    endWork();
    if (m_cancelled)
        return false;
    // The cancel is tested first, because a stopped request may also come back as an error, and
    // the user needs no message about his own Cancel.
    if (error.getLevel() >= ApiError::Warning) {
        setError(stepError(error, tr("the log-in"), Network::Post));
        return false;
    }
    // Recorded only after a successful log-in, so the document names a certificate its password
    // was accepted under. An http log-in leaves the property alone.
    if (secure)
        writeProperty(kCertificate, m_certificate);
    // Server and login are remembered only now that the server accepted them; a mistyped one does
    // not reach the lists. Both are read from the page's fields, and an empty field stores
    // nothing.
    appendServer();
    appendLogin();
    saveSetting();
    return true;
}

// Reads the projects open to the user into m_projects, in one shape for all roles: every entry
// carries its company as an object with uid and name. The company and project pages are filled
// from this list alone, without another request.
bool ProjectTokenWizard::takeProjectsList()
{
    IProperties properties = m_document->getProperties();
    // The list is asked for in the user's own name, not with the access of a company chosen
    // before. After Back and a new log-in the headers may still hold other values, hence they are
    // set each time.
    m_document->appendHeader(kHeaderEmail, properties.getString(kLogin));
    m_document->appendHeader(kHeaderToken, properties.getString(kUserToken));
    m_document->removeHeader(kHeaderProject);
    // Emptied before the request, so that a failed step does not leave the projects of an earlier
    // log-in behind.
    m_projects = QJsonArray();
    const QString projectToken = properties.getString(kProjectToken);
    const int role = properties.getInt(kClientRole, 0);

    beginWork(tr("Reading the projects of %1...").arg(properties.getString(kUrl)));
    if (role == kSystemRole) {
        ApiError error;
        const QJsonDocument answer = m_api->readCompanies(&error);
        endWork();
        if (error.getLevel() >= ApiError::Error) {
            if (!m_cancelled)
                setError(stepError(error, tr("the list of companies"), Network::Get));
            return false;
        }
        Log::log(LogMessage, QStringLiteral("Companies: ") + indented(answer), QStringLiteral("takeProjectsList"),
                 __LINE__, false);
        const QJsonArray companies = answer.object().value(QStringLiteral("companies")).toArray();
        for (const QJsonValue &companyValue : companies) {
            const QJsonObject company = companyValue.toObject();
            const QString uid = textOf(company.value(kUid));
            const QString name = textOf(company.value(kName));
            // A company lacking either value could not be shown or asked for its access, so its
            // projects are left out with it.
            if (uid.isEmpty() || name.isEmpty())
                continue;
            // The answer nests projects within companies; m_projects is flat. Putting the owner
            // into each project keeps the link, and a company without projects thus does not
            // appear on the company page.
            const QJsonObject owner{{kUid, uid}, {kName, name}};
            for (const QJsonValue &projectValue : company.value(QStringLiteral("projects")).toArray()) {
                QJsonObject project = projectValue.toObject();
                project.insert(kCompany, owner);
                m_projects.append(project);
                // The project the document is already bound to decides the company, so initPage2()
                // can preselect it by name.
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
        endWork();
        if (error.getLevel() >= ApiError::Error) {
            if (!m_cancelled)
                setError(stepError(error, tr("the list of projects"), Network::Get));
            return false;
        }
        Log::log(LogMessage, QStringLiteral("Projects: ") + indented(answer), QStringLiteral("takeProjectsList"),
                 __LINE__, false);
        // This answer does not group projects by company: all of them get the company that stands
        // in the document after the log-in.
        const QJsonObject owner{{kUid, properties.getString(kCompanyUid)}, {kName, properties.getString(kCompany)}};
        for (const QJsonValue &projectValue : answer.object().value(QStringLiteral("projects")).toArray()) {
            QJsonObject project = projectValue.toObject();
            // For an ordinary user a project with privilege 6 is dropped and one with 7 stays. A
            // missing value counts as 0 and is dropped; a company administrator keeps all of them.
            if (role != kCompanyAdminRole && project.value(kPriv).toVariant().toInt() < kProjectPrivilege)
                continue;
            project.insert(kCompany, owner);
            m_projects.append(project);
        }
    }

    // Also the case when the server did list projects but the privilege filter dropped every one
    // of them. The company page would have no row to choose.
    if (m_projects.isEmpty()) {
        setError(tr("You do not have access Morvande for your project. Please see your project administrator for "
                    "more information."));
        return false;
    }
    return true;
}

// Looks for the document's project in m_projects and, when it is there, brings its location and
// company in the document up to date. False means that the account is not offered this project,
// and nothing is changed.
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
        // An empty value from the list does not overwrite what the document already knows about
        // its company; the location is taken over even when empty.
        if (!companyUid.isEmpty())
            properties.insert(kCompanyUid, companyUid);
        if (!companyName.isEmpty())
            properties.insert(kCompany, companyName);
        m_document->setProperties(properties);
        return true;
    }
    return false;
}

// Turns the log-in into the credentials used for the project's requests. A system user gets
// separate ones for the company in "company_uid", which must be set before; for the others the
// login and the user token serve as access login and token.
bool ProjectTokenWizard::takeAccess()
{
    QString accessLogin;
    QString accessToken;
    if (m_document->getProperties().getInt(kClientRole, 0) == kSystemRole) {
        ApiError error;
        beginWork(tr("Asking %1 for the access of %2...")
                      .arg(m_document->getProjectProperty(kUrl), m_document->getProjectProperty(kCompany)));
        const QJsonDocument answer = m_api->readAccessCompany(m_document->getProjectProperty(kCompanyUid), &error);
        endWork();
        if (error.getLevel() >= ApiError::Error) {
            if (!m_cancelled)
                setError(stepError(error, tr("the company's access"), Network::Get));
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
    // Kept for the scheme the log-in went over, with the certificate the server showed.
    const QString password = ui->field_save_1->isChecked() ? ui->field_password_1->text() : QString();
    RecentDataManager::GetInstance()->setCredential(login, m_document->getProjectProperty(kUrl), password,
                                                    m_certificate);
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

// Changes a single property. The set takes effect only when given back with setProperties(); steps
// that change several keys do the same once for all of them.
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

// QWizard calls this for Next and for Finish and stays on the page when it gives false. The server
// steps run in here, so the call can last as long as their requests.
bool ProjectTokenWizard::validateCurrentPage()
{
    // A Cancel from an earlier check must not end the wizard after this one.
    m_cancelled = false;
    bool valid = true;
    switch (currentId()) {
    case 0:
        valid = checkPage1();
        break;
    case 1:
        valid = checkPage2();
        break;
    case 2:
        valid = checkPage3();
        break;
    default:
        break;
    }
    // Cancelled while a step waited: the step has ended, now the wizard does.
    if (m_cancelled) {
        // False goes back as well, so that QWizard does not move on to the next page of a wizard
        // that has just been closed.
        QWizard::reject();
        return false;
    }
    return valid;
}

void ProjectTokenWizard::reject()
{
    // m_wait is tested besides m_working because the silent run has moments between two requests:
    // there exec() has to learn of the Cancel through the flag, too.
    if (!m_working && !m_wait) {
        QWizard::reject();
        return;
    }
    // While a step waits, its function is still running further up the stack. The wizard is
    // therefore not closed here: the flag is set, the waiting call is stopped, and
    // validateCurrentPage() or exec() ends the run when the step has returned.
    m_cancelled = true;
    m_api->stop();
    if (m_probe)
        m_probe->cancel();
}

// Opens the wait for a server call. Every call needs its endWork() on all paths, or the fields
// stay locked and Cancel no longer closes the wizard.
void ProjectTokenWizard::beginWork(const QString &text)
{
    m_working = true;
    if (m_wait) {
        m_wait->setMessage(text);
        return;
    }
    // Writing the text comes before locking the widgets, and labels are not among those locked, so
    // the notice stays readable during the wait.
    setNotice(text);
    m_buttonsEnabled.clear();
    for (QWidget *widget : workWidgets()) {
        m_buttonsEnabled.append(widget->isEnabled());
        widget->setEnabled(false);
    }
    setCursor(Qt::BusyCursor);
}

// Must run before setError(): it clears the page's message line, and an error written earlier
// would vanish with the notice.
void ProjectTokenWizard::endWork()
{
    m_working = false;
    if (m_wait)
        return;
    setNotice(QString());
    const QList<QWidget *> widgets = workWidgets();
    for (int i = 0; i < widgets.size() && i < m_buttonsEnabled.size(); ++i)
        widgets.at(i)->setEnabled(m_buttonsEnabled.at(i));
    m_buttonsEnabled.clear();
    setCursor(Qt::ArrowCursor);
}

// What is locked during a wait: the three buttons that would leave the page, and the page's
// widgets except labels. The Cancel button is not in the list, so it stays usable. beginWork() and
// endWork() match the entries by position, so the page and its widgets must stay the same between
// them.
QList<QWidget *> ProjectTokenWizard::workWidgets() const
{
    QList<QWidget *> widgets;
    for (const WizardButton which : {BackButton, NextButton, FinishButton})
        widgets.append(button(which));
    if (QWizardPage *page = currentPage()) {
        for (QWidget *child : page->findChildren<QWidget *>()) {
            if (!qobject_cast<QLabel *>(child))
                widgets.append(child);
        }
    }
    return widgets;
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
        // With no server remembered this is an empty string, and the page opens with an empty
        // address.
        url = recent->getServers().value(0);
        const QList<RecentDataManager::Credential> credentials = recent->getCredentials();
        const QString site = RecentDataManager::TrimUrl(url);
        const auto usedThere = std::find_if(credentials.begin(), credentials.end(),
                                            [&](const RecentDataManager::Credential &c) { return c.site == site; });
        login = usedThere != credentials.end() ? usedThere->login : QString();
    }
    ui->field_server_1->clear();
    ui->field_server_1->addItems(recent->getServers());
    // Set after the list is filled, because adding items to an empty combo box makes the first one
    // current. Credentials written into the address are not shown.
    ui->field_server_1->setEditText(RecentDataManager::withoutPassword(url));

    const RecentDataManager::Credential credential = recent->getCredential(login, url);
    {
        // Filling the list changes its current entry, which would run the password lookup on a
        // half-built list. The signals are held back here and the password is brought up to date
        // once, by show() below.
        const QSignalBlocker blocker(ui->field_login_1);
        initLoginCombobox(ui->field_login_1, recent->getCredentials(), credential);
    }
    m_savedPassword->show();
    // What the automatic log-in met, and what became of the saved passwords, said once here.
    const QString notice = recent->takeNotice();
    QStringList said;
    if (!m_startError.isEmpty())
        said << m_startError;
    if (!notice.isEmpty())
        said << notice;
    m_startError.clear();
    // The page is not current yet while it is made: its own line is written.
    if (!said.isEmpty())
        showError(ui->label_error_image_1, ui->label_error_message_1, said.join(QLatin1Char('\n')));
}

// Runs the whole log-in for the first page: it cleans the input, stores it in the document,
// settles scheme and certificate, logs in and reads the projects. The first failure stops it with
// a message on the page.
bool ProjectTokenWizard::checkPage1()
{
    QString server = checkField(ui->field_server_1->lineEdit(), tr("Host name is empty..."));
    if (server.isEmpty())
        return false;
    // A login and a password written into the address are a login and a password, not part
    // of the server's name: they move to their fields where those are empty, the address
    // goes on without them, and the user sees what will be sent before anything is.
    QString addressPassword;
    QString addressLogin;
    const QString bare = RecentDataManager::withoutPassword(server, &addressPassword, &addressLogin);
    if (bare != server) {
        {
            // With signals on, the new address and login would trigger the password lookup in the
            // middle of the move and could put a saved password where the one from the address
            // belongs.
            const QSignalBlocker serverBlocker(ui->field_server_1);
            const QSignalBlocker loginBlocker(ui->field_login_1);
            ui->field_server_1->setEditText(bare);
            if (ui->field_login_1->currentText().trimmed().isEmpty())
                ui->field_login_1->setEditText(addressLogin);
        }
        if (!addressPassword.isEmpty() && ui->field_password_1->text().isEmpty())
            ui->field_password_1->setText(addressPassword);
        else if (ui->field_password_1->text().isEmpty())
            m_savedPassword->onServerChanged();
        // The notice follows the changes to the password field, since its textChanged signal
        // clears the message line.
        if (!addressPassword.isEmpty() && !addressLogin.isEmpty())
            setNotice(tr("The login and the password written in the address are taken out of it: the address is "
                         "%1, and the fields that were empty hold them now. Press Next to log in.")
                          .arg(bare));
        else if (!addressPassword.isEmpty())
            setNotice(tr("The password written in the address is taken out of it: the address is %1, and the "
                         "password field holds it now if it was empty. Press Next to log in.")
                          .arg(bare));
        else
            setNotice(tr("The login written in the address is taken out of it: the address is %1, and the login "
                         "field holds it now if it was empty. Press Next to log in.")
                          .arg(bare));
        return false;
    }
    const QString login = checkField(ui->field_login_1->lineEdit(), tr("User login (e-mail) is empty..."));
    if (login.isEmpty())
        return false;
    // Blanks may belong to a password: it is sent and stored as typed.
    const QString password = ui->field_password_1->text();
    // Trimmed only for the test: a password of blanks alone is refused, while " a " goes on with
    // its blanks.
    if (password.trimmed().isEmpty()) {
        setError(tr("Password is empty..."));
        ui->field_password_1->setFocus(Qt::OtherFocusReason);
        return false;
    }

    // Stored before the checks, because they read address, login and password from the document
    // and not from the fields.
    IProperties properties = m_document->getProperties();
    properties.insert(kUrl, server);
    properties.insert(kLogin, login);
    properties.insert(kPassword, password);
    m_document->setProperties(properties);

    // The order protects the password: first the scheme and certificate are found out, then the
    // certificate is confirmed, and only then is the password sent. Evaluation stops at the first
    // step that fails, so none of the later ones runs.
    if (!checkSecurity() || m_cancelled || !checkCertificate() || !takeUserToken() || m_cancelled
        || !takeProjectsList())
        return false;
    // Runs while the first page is still current, so initPage2() writes straight to the widgets of
    // the second.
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

    // Many projects share a company; keyed by uid, each company remains once. Two companies with
    // the same name but different uids stay two rows.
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
    // A single company is chosen at once. onCurrentIdChanged() relies on this when it skips the
    // page, because checkPage2() accepts only a selected row.
    if (table->rowCount() == 1) {
        table->selectAll();
        table->setCurrentCell(0, 0);
    }
    // Sorted last: while the rows are added, the row numbers used above must still point to the
    // items just inserted.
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
    // The uid stored here is what takeAccess() asks for and what initPage3() filters by, so it is
    // written before both.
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
        // Projects of other companies are passed over; the comparison uses the uid, as names may
        // repeat.
        if (textOf(project.value(kCompany).toObject().value(kUid)) != companyUid)
            continue;
        const QString name = textOf(project.value(kName));
        const QString uid = textOf(project.value(kUid));
        if (findProjectItem(name, uid))
            continue;
        const QString address = textOf(project.value(kUserParams).toObject().value(kAddress)).trimmed();
        // A project "Depot" with the address "Main 5" is shown as "Depot (Main 5)". Name and
        // address are also kept apart in the item data, because checkPage3() stores them in
        // separate properties.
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
    // The selection is asked for, not the current item: a row can have the focus without being
    // chosen.
    const QList<QTableWidgetItem *> selected = ui->table_projects_3->selectedItems();
    if (selected.isEmpty()) {
        setError(tr("Project is not selected..."));
        return false;
    }
    QTableWidgetItem *item = selected.first();
    const QString uid = item->data(kProjectUidRole).toString();
    // A project listed without a uid can be shown but not used: the uid becomes the document's
    // project token, which exec() sends as a header.
    if (uid.isEmpty()) {
        setError(tr("Uknown project token..."));
        return false;
    }
    IProperties properties = m_document->getProperties();
    // checkPage2() has to have put the token there; without it the project would be stored with no
    // access to it.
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
    // Written back so that the user sees the text that is used. The change clears the page's
    // messages, so it has to come before setError() below.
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
        // Both values must match: a second company of the same name with another uid is not taken
        // for a duplicate.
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
        // Compares the stored name and not the item's text, which may have the address added.
        if (item && item->data(kProjectNameRole) == QVariant(name) && item->data(kProjectUidRole) == QVariant(uid))
            return item;
    }
    return nullptr;
}

// --- errors ----------------------------------------------------------------------------------

void ProjectTokenWizard::setError(const QString &text) const
{
    // Before the wizard shows (its automatic log-in): said when the first page opens.
    if (currentId() < 0) {
        // A later message replaces an earlier one, so the last failure of the silent run remains;
        // initPage1() shows it once and clears it.
        m_startError = text;
        return;
    }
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

// Words the failure of one step. The type must be the one the request was sent with, as the limit
// named in the message is looked up by it: Post for the log-in, Get for the lists and the
// company's access.
QString ProjectTokenWizard::stepError(const ApiError &error, const QString &step, Network::eSendType type) const
{
    // Nothing came within the request's limit: say who did not answer what, and how long it
    // was waited for.
    if (error.getStatusCode() == 408) {
        const int seconds = ApiBase::waitLimitMs(type) / 1000;
        return tr("%1 did not answer %2 within %3 seconds.")
            .arg(m_document->getProjectProperty(kUrl), step)
            .arg(seconds);
    }
    return errorText(error);
}

void ProjectTokenWizard::setError(const ApiError &error)
{
    setError(errorText(error));
}

QString ProjectTokenWizard::errorText(const ApiError &error)
{
    if (error.isEmpty() || error.getMessage().isEmpty())
        return QString();
    // The message may already name what failed ("Authorization: success is false...").
    const QString object = error.getObject();
    // The object "Projects" with the message "refused" gives "Projects: refused". A message that
    // already begins with the object's name and a colon stays as it is, so the name is not said
    // twice.
    QString text = object.isEmpty() || error.getMessage().startsWith(object + QLatin1Char(':'))
                       ? error.getMessage()
                       : QStringLiteral("%1: %2").arg(object, error.getMessage());
    // The answer may be attached as a parsed document or as raw bytes. Bytes that are not JSON
    // give an empty document, and then no reason of the server is added.
    const QVariant doc = error.getDoc();
    const QJsonDocument answer =
        doc.canConvert<QJsonDocument>() ? doc.value<QJsonDocument>() : QJsonDocument::fromJson(doc.toByteArray());
    const QString serverError = answer.object().value(QStringLiteral("error")).toString();
    if (!serverError.isEmpty())
        text += QLatin1Char('\n') + serverError;
    return text;
}

// An empty text hides both labels and leaves the old text in the hidden one; callers use this to
// clear a page's message.
void ProjectTokenWizard::showError(QLabel *image, QLabel *message, const QString &text) const
{
    // A server's reason, or the address typed, may quote a secret.
    if (!text.isEmpty())
        message->setText(ApiBase::maskSecrets(text));
    image->setVisible(!text.isEmpty());
    message->setVisible(!text.isEmpty());
}

void ProjectTokenWizard::setNotice(const QString &text) const
{
    QLabel *image = nullptr;
    QLabel *message = nullptr;
    switch (currentId()) {
    case 0:
        image = ui->label_error_image_1;
        message = ui->label_error_message_1;
        break;
    case 1:
        image = ui->label_error_image_2;
        message = ui->label_error_message_2;
        break;
    case 2:
        image = ui->label_error_image_3;
        message = ui->label_error_message_3;
        break;
    default:
        return;
    }
    showError(image, message, text);
    // Must follow showError(), which shows the image with any text: a notice is a message without
    // the error picture. An empty text hides both, which is how endWork() removes it.
    image->setVisible(false);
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

// Coming from page 0 with one company, next() runs checkPage2() and changes to page 2 within this
// call. The inner call notes 2, then the outer one returns and notes 1. Going Back from page 2
// therefore finds 1, which is not below or equal to 0, and the company page stays open. If
// checkPage2() fails, the page stays too, with its error.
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
    // Cancelled or without a result, the search leaves the address as it was. A new address goes
    // through the field's change signal, so the messages are cleared and the saved password is
    // looked up for the new server.
    ServerDiscoveryDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted && !dialog.getResult().isEmpty())
        ui->field_server_1->setEditText(dialog.getResult());
}

void ProjectTokenWizard::on_button_show_1_pressed()
{
    // The password is readable only while the button is held down; its release hides it again.
    ui->field_password_1->setEchoMode(QLineEdit::Normal);
}

void ProjectTokenWizard::on_button_show_1_released()
{
    // A click on a checkable button would leave it pressed in although the password is hidden
    // again, so the state is taken back.
    ui->button_show_1->setChecked(false);
    ui->field_password_1->setEchoMode(QLineEdit::Password);
}
