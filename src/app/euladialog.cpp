/*
 * Reads the agreement from the application's embedded resources once, in the constructor, and
 * shows it as HTML or plain text, depending on what it contains.
 */
#include "app/euladialog.h"
#include "ui_euladialog.h"

#include <QFile>

namespace {
const QString kAgreementResource = QStringLiteral(":/eula/eula");
} // namespace

EulaDialog::EulaDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::EulaDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QFile file(kAgreementResource);
    // When the resource cannot be opened, the text field keeps what the form gave it.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QByteArray bytes = file.readAll();
        // The text ends at the first zero byte, as a C string would.
        const int end = bytes.indexOf('\0');
        if (end >= 0)
            bytes.truncate(end);
        const QString text = QString::fromLatin1(bytes);
        if (Qt::mightBeRichText(text))
            ui->textEdit->setHtml(text);
        else
            ui->textEdit->setPlainText(text);
    }
}

EulaDialog::~EulaDialog()
{
    delete ui;
}
