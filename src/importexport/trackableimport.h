#pragma once

#include "importexport/importthread.h"

// The trackable import job: rows of a CSV file applied to the project's trackables.
//
// Only what the panels need is here yet: the job checks and applies nothing.
class TrackableImport : public ImportThread
{
    Q_OBJECT
public:
    TrackableImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;

protected:
    void run() override;
};
