#include "importexport/transfercsv.h"

TransferCSV::TransferCSV(QWidget *parent, const QList<QHash<QString, QVariant>> &fields, const QString &path)
    : QWizard(parent)
    , m_fields(fields)
    , m_path(path)
{
}

TransferCSV::~TransferCSV() = default;

int TransferCSV::exec()
{
    return 0;
}

QString TransferCSV::getPath() const
{
    return m_path;
}

QList<QHash<QString, QVariant>> TransferCSV::getRows() const
{
    return m_rows;
}
