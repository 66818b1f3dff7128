#include "importexport/nodeimport.h"

NodeImport::NodeImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows)
    : ImportThread(parent, fileName, rows)
{
}

QString NodeImport::getTitle() const
{
    return tr("Importing Nodes");
}

QString NodeImport::getLabel(bool plural) const
{
    return plural ? tr("Nodes") : tr("Node");
}

void NodeImport::showStatistic(QWidget *) const
{
}

void NodeImport::run()
{
    emit Start();
    emit Finish();
}
