/*
 * Fills the password field of a log-in form from RecentDataManager and remembers whether the text
 * in it came from there or from the user. savedFor() decides whether a saved password fits a login
 * and server; show() and fill() put its result in the field and note the value and scheme that
 * filledScheme() checks later. Typing sets m_typed, and while it is set and the field is not
 * empty, follow() leaves the field alone.
 */
#include "project/savedpassword.h"

#include "common/promptservice.h"
#include "project/recentdatamanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

SavedPassword::SavedPassword(QComboBox *login, QLineEdit *password, QCheckBox *save, std::function<QString()> server,
                             QObject *parent)
    : QObject(parent)
    , m_login(login)
    , m_password(password)
    , m_save(save)
    , m_server(std::move(server))
{
    // textEdited comes only from the user's edits, not from setText(), so a password filled in
    // here does not count as typed.
    connect(password, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    if (QLineEdit *edit = login->lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) { m_typedLogin = text; });
    connect(login, &QComboBox::currentTextChanged, this, &SavedPassword::follow);
}

QString SavedPassword::savedFor(const QString &login, const QString &server)
{
    if (login.isEmpty())
        return QString();
    // A log-in remembered without a site (an older store) names no server its password
    // belongs to.
    const RecentDataManager::Credential credential = RecentDataManager::GetInstance()->getCredential(login, server);
    if (credential.site.isEmpty() || credential.site != RecentDataManager::TrimUrl(server))
        return QString();
    // A password whose scheme is not known (an older store) is filled nowhere: it may have
    // been typed for either.
    const QString scheme = RecentDataManager::schemeOf(server);
    if (credential.scheme != (scheme.isEmpty() ? QStringLiteral("https") : scheme))
        return QString();
    return credential.password;
}

QString SavedPassword::filledScheme() const
{
    // Text set by other code does not count as typed either, so the field must still hold the
    // value last filled in.
    if (m_typed || !m_password || m_password->text().isEmpty() || m_password->text() != m_filledPassword)
        return QString();
    return m_filledScheme;
}

bool SavedPassword::confirmCertificate(QWidget *parent, const QString &title, const QString &login,
                                       const QString &url, const QString &shown)
{
    RecentDataManager *recent = RecentDataManager::GetInstance();
    const RecentDataManager::Credential saved = recent->getCredential(login, url);
    if (saved.password.isEmpty() || saved.certificate.isEmpty() || saved.site != RecentDataManager::TrimUrl(url)
        || saved.certificate == shown)
        return true;
    // One arg() call puts in all the texts, so a "%3" within the address or login stays as it is.
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, parent, title,
        tr("The server %1 shows another certificate than when the password of %2 was saved.\n\n"
           "Then: SHA-256 %3\nNow: SHA-256 %4\n\n"
           "A server may get a new certificate; someone in between the server and you shows one of their "
           "own. Send the password to the server with the new certificate?")
            .arg(url, login, saved.certificate, shown.isEmpty() ? tr("(none)") : shown),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, Qt::PlainText);
    if (answer != QMessageBox::Yes)
        return false;
    recent->rememberCertificate(login, url, shown);
    return true;
}

void SavedPassword::show()
{
    if (!m_password || !m_login || !m_save)
        return;
    m_typed = false;
    const QString saved = savedFor(m_login->currentText(), m_server());
    m_filledScheme = saved.isEmpty() ? QString() : savedScheme();
    m_filledPassword = saved;
    m_password->setText(saved);
    // A password that cannot be kept is not offered to be: the form says why (see
    // RecentDataManager::takeNotice).
    const bool canSave = RecentDataManager::GetInstance()->canSavePasswords();
    m_save->setEnabled(canSave);
    // Unlike fill(), opening the form also clears the box when nothing is saved.
    m_save->setChecked(canSave && !saved.isEmpty());
}

void SavedPassword::onServerChanged()
{
    follow();
}

void SavedPassword::onLoginChosen()
{
    if (!m_login)
        return;
    // A typed login that Return matched with an entry keeps the password typed for it.
    if (m_typed && m_login->currentText() == m_typedLogin)
        return;
    // A password typed for "anna" is dropped when "bob" is picked: the field gets bob's saved one
    // or is emptied.
    m_typed = false;
    fill();
}

void SavedPassword::follow()
{
    // An emptied field is nothing typed.
    if (m_typed && m_password && !m_password->text().isEmpty())
        return;
    m_typed = false;
    fill();
}

void SavedPassword::fill()
{
    if (!m_password || !m_login || !m_save)
        return;
    const QString saved = savedFor(m_login->currentText(), m_server());
    m_filledScheme = saved.isEmpty() ? QString() : savedScheme();
    m_filledPassword = saved;
    if (m_password->text() != saved)
        m_password->setText(saved);
    if (!saved.isEmpty() && m_save->isEnabled())
        m_save->setChecked(true);
}

QString SavedPassword::savedScheme() const
{
    // Called only once savedFor() has given a password, so getCredential() finds the exact entry
    // here and not a fallback.
    return RecentDataManager::GetInstance()->getCredential(m_login->currentText(), m_server()).scheme;
}
