#pragma once

#include "importexport/importthread.h"

// The anchor import job: rows of a CSV file applied to the anchors of one area.
//
// Only what the anchors panel needs is here yet: the job checks and applies nothing.
class AnchorImport : public ImportThread
{
    Q_OBJECT
public:
    AnchorImport(QObject *parent, const QString &areaUid, const QString &fileName,
                 const QList<QHash<QString, QVariant>> &rows);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;

protected:
    void run() override;

private:
    QString m_areaUid;
};
