#include "importexport/anchorimport.h"

AnchorImport::AnchorImport(QObject *parent, const QString &areaUid, const QString &fileName,
                           const QList<QHash<QString, QVariant>> &rows)
    : ImportThread(parent, fileName, rows)
    , m_areaUid(areaUid)
{
}

QString AnchorImport::getTitle() const
{
    return tr("Importing Anchors");
}

QString AnchorImport::getLabel(bool plural) const
{
    return plural ? tr("Anchors") : tr("Anchor");
}

void AnchorImport::run()
{
    emit Start();
    emit Finish();
}
