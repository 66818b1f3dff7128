#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;

namespace Ui {
class MessageDialog;
}

// The application's own modal message box: a warning or information icon, the message, a
// row of standard buttons and, for a box with a preference key, the tick "Do not show this
// message again". A user who ticks it and accepts is not asked again: later boxes with the
// same key accept at once without being shown, until the key is removed from VornSetting.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    // The form as it stands: title "Error", Ok and Cancel, the tick shown.
    explicit MessageDialog(QWidget *parent);
    // A warning with Cancel only and no tick.
    MessageDialog(QWidget *parent, const QString &title, const QString &message);
    // buttons are QDialogButtonBox::StandardButtons; an empty key shows no tick.
    MessageDialog(QWidget *parent, bool warning, const QString &title, const QString &message, const QString &key,
                  int buttons);
    ~MessageDialog() override;

    void setWarning(bool warning);
    void setTitle(const QString &title);
    void setMessage(const QString &message);
    void setKey(const QString &key);
    void setButtons(int buttons);

    // Asks the question through the prompt service, which shows this form. 1 when accepted
    // (or silenced by an earlier answer), 0 when rejected or left without an answer.
    int exec() override;

private slots:
    void onClicked(QAbstractButton *button);

private:
    Ui::MessageDialog *ui;
    QString m_key;
    bool m_warning = true;
};
