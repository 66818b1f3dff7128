#include "project/savedpassword.h"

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
    return credential.password;
}

void SavedPassword::show()
{
    if (!m_password || !m_login || !m_save)
        return;
    m_typed = false;
    const QString saved = savedFor(m_login->currentText(), m_server());
    m_password->setText(saved);
    m_save->setChecked(!saved.isEmpty());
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
    if (m_password->text() != saved)
        m_password->setText(saved);
    if (!saved.isEmpty())
        m_save->setChecked(true);
}
