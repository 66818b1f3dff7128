#pragma once

#include "importexport/importthread.h"

class DataNode;
class QWidget;

// The radio-node import job: rows of a CSV file applied to the project's radio nodes. A row
// names a node by its MAC address; it updates the name and type of the first node (not
// flagged deleted) with that MAC, else adds a node. A row that changes the type of a node
// held by an anchor or a trackable asks first whether to keep the node as it is, to close
// the association, or to close it and delete the holder. The summary counts the nodes
// added and updated and the holders deleted and released.
class NodeImport : public ImportThread
{
    Q_OBJECT
public:
    NodeImport(QObject *parent, const QString &fileName, QList<QHash<QString, QVariant>> rows);

    QString getTitle() const override;
    QString getLabel(bool plural) const override;
    QString countOf(int count) const override;
    // The summary of the finished import, in a box over parent.
    void showStatistic(QWidget *parent) const;

protected:
    void run() override;

    QList<Error> checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const override;
    // Rewrites "node_type" as "WIN", "TO" or "CP" (from a code, a type or a type's display
    // name); an empty one is removed.
    QList<Error> reinitType(int line, Row &row) const;
    // The first node not flagged deleted with the row's MAC (in its 16-character form) is
    // updated when the row gives it another name or type, or it lacks either; a MAC that no
    // node bears adds one. A MAC that two rows share in either spelling is an error of both
    // rows, so no two rows claim one node.
    Outcome forecastRow(int at, const Row &row) override;
    // A row that adds a node.
    bool addsNode(int at, const Row &row, Outcome outcome) const override;
    // Whether the row's name would rename the node: not when it differs only as the model
    // numbers a repeated name, "Hall (2)" for a row's Hall, which it would number again.
    bool renames(const DataNode *node, const QString &name) const;

    // The steps of a row; each reads or writes the model, so it runs on the model's thread
    // (handleType hands its model work there itself, and asks its question from the job's).
    // Gives the node the row's name (a new node without one its MAC); true when its name
    // changed, described in change unless that is null.
    bool setName(DataNode *node, const Row &row, const QString &mac, QString *change);
    // Gives the node the row's type, or defaultType when it has none yet; changed tells
    // whether the row did anything to the type or the node's association, described in
    // changes unless that is null. False when the user broke off the import at the
    // association question.
    bool handleType(int line, DataNode *node, const Row &row, const QString &defaultType, QString *changes,
                    bool &changed);
    // Gives the node the type, the change described in change unless that is null.
    void changeType(DataNode *node, const QString &type, QString *change);

    int m_anchorsDeleted = 0;
    int m_anchorsClosed = 0;
    int m_trackablesDeleted = 0;
    int m_trackablesClosed = 0;

private:
    // The titles of the columns checked here and the outcomes of a row, translated once for
    // all rows.
    QString m_nameColumn;
    QString m_macColumn;
    QString m_addedText;
    QString m_skippedText;
    QString m_updatedText;
};
