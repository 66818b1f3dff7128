#pragma once

#include "importexport/importthread.h"

class QWidget;

// The radio-node import job: rows of a CSV file applied to the project's radio nodes.
//
// Only what the nodes panel needs is here yet: the job checks and applies nothing and its
// summary shows nothing.
class NodeImport : public ImportThread
{
    Q_OBJECT
public:
    NodeImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;
    // The summary of the finished import, in a box over parent.
    void showStatistic(QWidget *parent) const;

protected:
    void run() override;
};
