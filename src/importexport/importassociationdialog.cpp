#include "importexport/importassociationdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ImportAssociationDialog::ImportAssociationDialog(QWidget *parent, eImportType type, int row,
                                                 const QHash<QString, QVariant> &record)
    : QDialog(parent)
    , m_type(type)
    , m_row(row)
    , m_record(record)
{
    setObjectName(QStringLiteral("ImportAssociationDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setText(tr("Row %1: the MAC address %2 is already associated.")
                           .arg(row)
                           .arg(record.value(QStringLiteral("mac_address")).toString()));
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int ImportAssociationDialog::getResult() const
{
    return 1;
}
