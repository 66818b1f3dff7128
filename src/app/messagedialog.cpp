/*
 * Asks a question or shows a notice with an icon, a message and standard buttons, and can remember
 * an accepting answer under a settings key. The longer constructors go through the setters, which
 * fill the generated form and keep the key and the warning flag for later. exec() looks the key up
 * first and answers without a window when it is set; otherwise it hands the form to the prompt
 * service. A button click arrives in onClicked(), which updates the stored answer before it closes
 * the dialog.
 */
#include "app/messagedialog.h"
#include "ui_messagedialog.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"

#include <QPushButton>
#include <QStyle>

namespace {
const int kIconSize = 128;
}

MessageDialog::MessageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MessageDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The box's general click signal is used because its accepted() signal covers the accept and
    // yes roles but not the reset role, which onClicked() accepts too.
    connect(ui->buttons, &QDialogButtonBox::clicked, this, &MessageDialog::onClicked);
}

MessageDialog::MessageDialog(QWidget *parent, const QString &title, const QString &message)
    : MessageDialog(parent, true, title, message, QString(), QDialogButtonBox::Cancel)
{
}

MessageDialog::MessageDialog(QWidget *parent, bool warning, const QString &title, const QString &message,
                             const QString &key, int buttons)
    : MessageDialog(parent)
{
    setWarning(warning);
    setTitle(title);
    setMessage(message);
    setKey(key);
    setButtons(buttons);
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

void MessageDialog::setWarning(bool warning)
{
    // Kept as well as drawn, since exec() passes the severity on to the prompt service.
    m_warning = warning;
    const QIcon icon = style()->standardIcon(warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation,
                                             nullptr, this);
    ui->label_pixmap->setPixmap(icon.pixmap(kIconSize, kIconSize, QIcon::Normal, QIcon::Off));
}

void MessageDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
}

void MessageDialog::setMessage(const QString &message)
{
    ui->label_message->setText(message);
}

void MessageDialog::setKey(const QString &key)
{
    // An empty key turns remembering off everywhere: no tick is shown, exec() skips the look-up
    // and onClicked() leaves the settings alone.
    m_key = key;
    ui->checkbox->setVisible(!key.isEmpty());
}

void MessageDialog::setButtons(int buttons)
{
    ui->buttons->setStandardButtons(QDialogButtonBox::StandardButtons(buttons));
}

int MessageDialog::exec()
{
    if (!m_key.isEmpty() && VornSetting::getInstance()->getBool(m_key, false))
        return Accepted;
    // Asked through the prompt service, which shows this form (a test's answers it instead).
    const QMessageBox::StandardButtons buttons(QFlag(int(ui->buttons->standardButtons())));
    return PromptService::getInstance()->form(this, m_warning ? QMessageBox::Warning : QMessageBox::Information,
                                              parentWidget(), windowTitle(), ui->label_message->text(), buttons);
}

// Only an accepting answer is remembered: ticked it silences the question, unticked it
// forgets an earlier silence.
void MessageDialog::onClicked(QAbstractButton *button)
{
    // Judged by role, not by button: Ok, Yes and Reset accept, while Cancel, No and the remaining
    // roles reject and leave the stored answer as it was.
    const QDialogButtonBox::ButtonRole role = ui->buttons->buttonRole(button);
    const bool accepting = role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole
                           || role == QDialogButtonBox::ResetRole;
    if (!accepting) {
        reject();
        return;
    }
    if (!m_key.isEmpty()) {
        VornSetting *setting = VornSetting::getInstance();
        if (ui->checkbox->isChecked()) {
            setting->insert(m_key, true);
            setting->notifyChanged(m_key, true);
        } else {
            setting->remove(m_key);
        }
    }
    accept();
}
