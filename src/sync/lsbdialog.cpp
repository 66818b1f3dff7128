#include "sync/lsbdialog.h"

LsbDialog::LsbDialog(QWidget *parent, Document *document)
    : QDialog(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("LsbDialog"));
    setWindowTitle(tr("Location Service"));
    setAttribute(Qt::WA_DeleteOnClose);
}

void LsbDialog::destroy()
{
    reject();
}
