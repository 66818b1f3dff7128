/*
 * Obtains the access token a server project needs and stores it in the document's properties and
 * request headers. exec() can first try silently behind a small wait window, by renewing the
 * session and then by logging in with the known data; if both fail it shows the form, whose OK
 * handler checks the server's certificate and logs in with what was typed. Each server call is
 * bracketed by beginWork() and endWork(), and reject() turns into a request to stop while one is
 * running. m_error carries the outcome of the last step to the form. The static entry points at
 * the end use the form to bring back a session the server has ended.
 */
#include "project/projecttokendialog.h"

#include "common/promptservice.h"
#include "common/utils.h"
#include "common/windowgeometry.h"
#include "document/document.h"
#include "network/apiproject.h"
#include "project/logincombobox.h"
#include "project/recentdatamanager.h"
#include "network/serverprobe.h"
#include "project/savedpassword.h"
#include "project/waitdialog.h"
#include "ui_projecttokendialog.h"

#include <QPushButton>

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
const QString kCertificate = QStringLiteral("certificate");
const QString kSchemeHttps = QStringLiteral("https");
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
    // The document's project token is what the server lists as the project's "uid".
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
    // A key the snapshot lacks is removed, so a value that was absent before becomes absent again
    // instead of keeping what the log-in put there.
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
    // The dialog (modal) or its busy window stays usable while it waits: Cancel ends it.
    m_api->setUserInputDuringWaits(true);
}

ProjectTokenDialog::~ProjectTokenDialog()
{
    // A dialog that never showed its form has no geometry worth keeping.
    if (ui)
        writeSettings();
    delete ui;
    delete m_api;
}

// With m_showForm the form opens at once. Otherwise the silent attempts run first, and the form
// appears only if they fail without being cancelled.
int ProjectTokenDialog::exec()
{
    if (m_showForm) {
        init();
        return QDialog::exec();
    }

    m_cancelled = false;
    setCursor(Qt::WaitCursor);
    auto *wait = new WaitDialog(this);
    wait->setWindowFlags(wait->windowFlags() | Qt::FramelessWindowHint);
    wait->setCursor(Qt::WaitCursor);
    connect(wait, &WaitDialog::CancelRequested, this, &ProjectTokenDialog::reject);
    // While m_wait is set, beginWork() writes its progress into the wait window and reject()
    // cancels the work instead of closing the dialog.
    m_wait = wait;
    wait->show();
    const QString accessToken = m_document->getProperties().getString(kAccessToken, QString());
    // Renewing needs an earlier access token; without one, or when renewing fails, a full log-in
    // is tried.
    bool granted = !accessToken.isEmpty() && refreshAccessToken();
    if (!granted && !m_cancelled)
        granted = createAccessToken();
    // Cleared before the window goes, so that no later beginWork() or reject() uses a deleted
    // window and the form gets its normal Cancel back.
    m_wait = nullptr;
    wait->close();
    delete wait;
    setCursor(Qt::ArrowCursor);

    // Cancelling wins even if the server granted access in the meantime.
    if (m_cancelled) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    if (granted) {
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    init();
    return QDialog::exec();
}

void ProjectTokenDialog::init()
{
    // The form is built once, on first need; until then ui is null, which the message and work
    // methods test for. Everything below the block is refreshed at each call.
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
    // Shows why the silent attempt failed; an error at level NoError hides the message labels.
    showMessage(m_error);

    const IProperties properties = m_document->getProperties();
    ui->field_server->setText(properties.getString(kUrl, QString()));
    ui->field_company->setText(properties.getString(kCompany, QString()));
    ui->field_project->setText(properties.getString(kProject, QString()));

    RecentDataManager *recent = RecentDataManager::GetInstance();
    const RecentDataManager::Credential credential =
        recent->getCredential(properties.getString(kLogin, QString()), properties.getString(kUrl, QString()));
    {
        // Filling the box changes its current index several times. Blocked, these changes do not
        // reach on_field_login_currentIndexChanged(); m_savedPassword is told once, below, when
        // the selection is final.
        const QSignalBlocker blocker(ui->field_login);
        initLoginCombobox(ui->field_login, recent->getCredentials(), credential);
        // No remembered login matched, so the document's own login is put in as plain text.
        if (m_proposeLogin && ui->field_login->currentIndex() < 0)
            ui->field_login->setEditText(properties.getString(kLogin, QString()));
    }
    m_savedPassword->show();
    // What became of the saved passwords, said once.
    const QString notice = recent->takeNotice();
    // The notice is added below an error already on display, so that it does not replace the
    // reason the form came up.
    if (!notice.isEmpty())
        showMessage(m_error.getLevel() != ApiError::NoError && !m_error.getMessage().isEmpty()
                        ? m_error.getMessage() + QLatin1Char('\n') + notice
                        : notice);
    // With the login given, what is left to type is the password.
    if (m_proposeLogin && !ui->field_login->currentText().isEmpty() && ui->field_password->text().isEmpty())
        ui->field_password->setFocus();
}

bool ProjectTokenDialog::refreshAccessToken()
{
    beginWork(tr("Renewing the session on %1...").arg(m_document->getProjectProperty(kUrl)));
    const IError result = m_api->refreshUserToken();
    endWork();
    m_error = ApiError();
    m_error.values() = result.values();
    // The level is set from the message alone: an empty message means the session was renewed, any
    // text counts as a failure and leads exec() on to the log-in.
    m_error.insert(QStringLiteral("level"), result.getMessage().isEmpty() ? ApiError::NoError : ApiError::Error);
    return m_error.getLevel() < ApiError::Error;
}

// Logs in with the login and address held in the document's properties, so a caller with new ones
// must store them there first. On success the token is in both properties and headers; on failure
// m_error says why, and is blank if no certificate was known.
bool ProjectTokenDialog::createAccessToken(const QString &certificate)
{
    // Taken before the log-in, which changes the document's properties; the company is put back
    // from here afterwards.
    const IProperties snapshot = m_document->getProperties();
    const QString companyUid = snapshot.getString(kCompanyUid, QString());
    const QString url = snapshot.getString(kUrl, QString());
    const QString login = snapshot.getString(kLogin, QString());

    QString pin;
    const bool secure = RecentDataManager::schemeOf(url) == kSchemeHttps;
    if (secure) {
        // The certificate comes from the caller if given, else from the saved credential, else
        // from the document. The caller's goes first because the user has just been asked about
        // it.
        pin = certificate;
        if (pin.isEmpty())
            pin = RecentDataManager::GetInstance()->getCredential(login, url).certificate;
        if (pin.isEmpty())
            pin = snapshot.getString(kCertificate, QString());
        // No certificate known to send the password to: the form asks the server first.
        if (pin.isEmpty()) {
            m_error = ApiError();
            return false;
        }
    }
    beginWork(tr("Logging in to %1 as %2...").arg(url, login));
    m_api->setCertificatePin(pin);
    m_error = m_api->authorization();
    // The pin is set for the log-in request alone and cleared whatever the result was.
    m_api->setCertificatePin(QString());
    endWork();
    // 408 is the HTTP status for a request timeout. It is replaced by a message naming the step
    // and the time waited.
    if (m_error.getStatusCode() == 408)
        m_error = ApiError(stepError(tr("the log-in"), ApiBase::waitLimitMs(Network::Post)), tr("Authorization"),
                           QString(), ApiError::Error, ApiError::Request);
    // A cancelled log-in stops here, before the access login and token are stored.
    if (m_error.getLevel() >= ApiError::Error || m_cancelled)
        return false;

    // Read again because the log-in has just stored the role and the user token in the document;
    // the snapshot still holds the old ones.
    IProperties properties = m_document->getProperties();
    QString accessLogin;
    QString accessToken;
    if (properties.getInt(kClientRole, 0) == kSystemRole) {
        ApiError error;
        beginWork(tr("Asking %1 for the access of %2...").arg(url, snapshot.getString(kCompany, QString())));
        const QJsonDocument answer = m_api->readAccessCompany(companyUid, &error);
        endWork();
        m_error = error;
        if (m_error.getStatusCode() == 408)
            m_error = ApiError(stepError(tr("the company's access"), ApiBase::waitLimitMs(Network::Get)),
                               tr("Authorization"), QString(), ApiError::Error, ApiError::Request);
        if (m_error.getLevel() >= ApiError::Error)
            return false;
        const QJsonObject data = answer.object().value(QStringLiteral("data")).toObject();
        // Going through QVariant also accepts a token sent as a JSON number: 123 becomes "123",
        // where QJsonValue::toString() would give an empty string. A missing field ends up empty
        // and is caught below.
        accessLogin = data.value(QStringLiteral("email")).toVariant().toString();
        accessToken = data.value(QStringLiteral("token")).toVariant().toString();
    } else {
        // An ordinary user's own login and user token serve as the access credentials.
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
    if (secure)
        properties.insert(kCertificate, pin);
    m_document->setProperties(properties);
    // The headers must follow the properties: they carry the same login and token with the
    // requests themselves.
    m_document->appendHeader(kHeaderEmail, accessLogin);
    m_document->appendHeader(kHeaderToken, accessToken);
    return m_error.getLevel() < ApiError::Error;
}

void ProjectTokenDialog::showMessage(const QString &text) const
{
    // During the silent attempts there are no labels yet; the error stays in m_error until init()
    // shows it.
    if (!ui)
        return;
    // A server's reason may quote a secret.
    if (!text.isEmpty())
        ui->label_error_message->setText(ApiBase::maskSecrets(text));
    // An empty text hides both the image and the label, which is how hideMessage() works.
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

// Returns the trimmed text and puts it back into the field, so the user sees what is really used.
// An empty result has already been reported and given the focus, so the caller need only return.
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
    // Trimming serves this test alone: a password of nothing but blanks is refused, while " ab "
    // goes on with its blanks.
    if (password.trimmed().isEmpty()) {
        showMessage(tr("Password is empty..."));
        ui->field_password->setFocus();
        return;
    }

    // createAccessToken() takes the login from the document, so the typed values have to be stored
    // before it is called.
    IProperties properties = m_document->getProperties();
    properties.insert(kLogin, login);
    properties.insert(kPassword, password);
    m_document->setProperties(properties);

    // Over https the server is asked first which certificate it shows: the password goes only
    // to that one, and only after the user agreed to one that changed since it was saved.
    QString certificate;
    if (RecentDataManager::schemeOf(site) == kSchemeHttps) {
        const int scheme = site.indexOf(QLatin1String("://"));
        beginWork(tr("Connecting to %1...").arg(site));
        ServerProbe probe;
        // Lets reject() cancel the probe while run() is waiting. The probe is a local object, so
        // the pointer is cleared as soon as run() returns.
        m_probe = &probe;
        const ServerProbe::Answer answer = probe.run(site.mid(scheme + 3), {kSchemeHttps}).value(0);
        m_probe = nullptr;
        endWork();
        if (m_cancelled) {
            // The earlier reject() only asked the work to stop; closing the dialog is left to this
            // point, after the wait has unwound.
            QDialog::reject();
            return;
        }
        if (!answer.answered()) {
            showMessage(answer.timedOut ? stepError(tr("the connection"), ApiBase::waitLimitMs(Network::Get))
                                        : site + QStringLiteral(": ") + answer.error.getMessage());
            return;
        }
        certificate = answer.certificate;
        if (!SavedPassword::confirmCertificate(this, windowTitle(), login, site, certificate)) {
            showMessage(tr("Not logged in: the certificate of %1 is not the one your password was saved with, and "
                           "the password was not sent.")
                            .arg(site));
            return;
        }
    }

    const bool granted = createAccessToken(certificate);
    if (m_cancelled) {
        QDialog::reject();
        return;
    }
    if (granted) {
        RecentDataManager *recent = RecentDataManager::GetInstance();
        // With the box unchecked an empty password is handed over, while login, site and
        // certificate are still recorded.
        recent->setCredential(login, site, ui->field_save->isChecked() ? password : QString(), certificate);
        // A password that could not be kept is said before the form goes.
        const QString notice = recent->takeNotice();
        if (!notice.isEmpty())
            PromptService::getInstance()->message(QMessageBox::Warning, this, windowTitle(),
                                                  tr("You are logged in.") + QLatin1Char('\n') + notice,
                                                  QMessageBox::Ok, QMessageBox::NoButton, Qt::PlainText);
        accept();
    } else {
        showMessage(m_error);
    }
}

void ProjectTokenDialog::on_buttons_rejected()
{
    reject();
}

// Cancel and Escape both arrive here. While a request or the wait window is active, closing at
// once would pull the dialog from under the waiting call, so this only sets the flag and stops the
// work; the method that is waiting sees the flag and ends the dialog.
void ProjectTokenDialog::reject()
{
    if (!m_working && !m_wait) {
        QDialog::reject();
        return;
    }
    m_cancelled = true;
    m_api->stop();
    if (m_probe)
        m_probe->cancel();
}

// Shows progress in the wait window if there is one, otherwise in the form, whose inputs and OK
// are locked so that a second log-in cannot start during the wait. Cancel stays enabled.
void ProjectTokenDialog::beginWork(const QString &text)
{
    m_working = true;
    if (m_wait) {
        m_wait->setMessage(text);
        return;
    }
    if (!ui)
        return;
    showMessage(text);
    // showMessage() also shows the error image, which does not belong to a progress text.
    ui->label_error_image->setVisible(false);
    for (QWidget *field : {static_cast<QWidget *>(ui->field_login), static_cast<QWidget *>(ui->field_password),
                           static_cast<QWidget *>(ui->field_save), static_cast<QWidget *>(ui->button_show)})
        field->setEnabled(false);
    if (QPushButton *ok = ui->buttons->button(QDialogButtonBox::Ok))
        ok->setEnabled(false);
    setCursor(Qt::BusyCursor);
}

void ProjectTokenDialog::endWork()
{
    m_working = false;
    if (m_wait || !ui)
        return;
    // This clears the message area, so results have to be shown after endWork(), not before.
    hideMessage();
    for (QWidget *field : {static_cast<QWidget *>(ui->field_login), static_cast<QWidget *>(ui->field_password),
                           static_cast<QWidget *>(ui->button_show)})
        field->setEnabled(true);
    // Not simply switched on again: the box stays disabled where passwords cannot be saved.
    ui->field_save->setEnabled(RecentDataManager::GetInstance()->canSavePasswords());
    if (QPushButton *ok = ui->buttons->button(QDialogButtonBox::Ok))
        ok->setEnabled(true);
    setCursor(Qt::ArrowCursor);
}

QString ProjectTokenDialog::stepError(const QString &step, int limitMs) const
{
    // Whole seconds: a limit of 15000 ms reads as 15, and a remainder is dropped.
    return tr("%1 did not answer %2 within %3 seconds.")
        .arg(m_document->getProjectProperty(kUrl), step)
        .arg(limitMs / 1000);
}

void ProjectTokenDialog::on_field_login_currentIndexChanged(const QString &)
{
    m_savedPassword->onLoginChosen();
}

void ProjectTokenDialog::on_button_show_pressed()
{
    // The password is readable while the button is held down; releasing it masks the text again.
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
    // If the log-in itself left the session active, there is nothing to resume and the project
    // list is not asked for.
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
        // False although the log-in succeeded: the session is not resumed, so the document stays
        // without live data.
        return false;
    }
    document->resumeSession();
    return true;
}

bool ProjectTokenDialog::logInFirst(QWidget *parent, Document *document)
{
    // True means the caller can go on: with no document, a file project or a session still active,
    // no log-in is needed.
    if (!document || document->isLoadFromFile() || !document->isSessionEnded())
        return true;
    return logInAgain(parent, document);
}
