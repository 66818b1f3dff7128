#include "importexport/trackableimport.h"

TrackableImport::TrackableImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows)
    : ImportThread(parent, fileName, rows)
{
}

QString TrackableImport::getTitle() const
{
    return tr("Importing Trackables");
}

QString TrackableImport::getLabel(bool plural) const
{
    return plural ? tr("Trackables") : tr("Trackable");
}

void TrackableImport::run()
{
    emit Start();
    emit Finish();
}
