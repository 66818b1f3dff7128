#pragma once

#include "importexport/importthread.h"

class DataNode;
class IProperties;

// The part of the anchor and trackable imports they share: the check pass with its
// forecast, the row loop over the objects of the kind matched by name, the field updates
// with their change text, and the association of each row's MAC with a radio node.
//
// The row loop runs on the job's thread; every step that reads or writes the model, or an
// object the model owns, is carried to the model's thread. The association question is
// asked from the job's thread in between, so the GUI thread is free to show it.
class ObjectImport : public ImportThread
{
public:
    ObjectImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows);

    QPair<int, int> getRange() const override;
    int prepare(int &toAdd, int &toUpdate) override;

protected:
    using Row = QHash<QString, QVariant>;
    // Name and uid of an object the user chose to delete during the loop.
    using NameUid = QPair<QString, QString>;
    using NameIndex = QHash<QString, QList<IProperties *>>;

    // Checks one row and normalises its values in place.
    virtual QList<Error> checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const = 0;
    // For each name, how many existing objects of the kind bear it.
    virtual QHash<QString, int> getTargetCounter() const = 0;
    virtual QString getKeyName() const = 0;
    virtual QString getKeyMac() const = 0;

    // The kind's steps of the row loop; each is called on the model's thread.
    // The existing objects a row can match, in the model's order, none flagged deleted.
    virtual QList<IProperties *> existingObjects() const = 0;
    // A new object of the kind, not yet in the model, named name.
    virtual IProperties *newObject(const QString &name) const = 0;
    // Applies the row's fields to the object; true when any value changed.
    virtual bool applyFields(IProperties *object, const Row &row, QString &changes) const = 0;
    virtual void insertObject(IProperties *object) = 0;
    virtual void updateObject(IProperties *object) = 0;
    // Lets the model make the object's name unique among the objects of the kind.
    virtual void makeNameUnique(IProperties *object) = 0;
    // The log tags of a row: added, updated or skipped; and the start of the debug line of a
    // name the model changed.
    virtual QString addedTag() const = 0;
    virtual QString updatedTag() const = 0;
    virtual QString skippedTag() const = 0;
    virtual QString nameChangedText() const = 0;

    // The row loop: the body of run.
    void runRows();
    // Applies one field of the row to the object and describes the change; true when the
    // object's value changed. Without a value in the row an object keeps its own value, and
    // one that has none gets defaultValue.
    bool updateValue(IProperties *object, const Row &row, const QString &key, QString &changes,
                     const QString &label, const QVariant &defaultValue) const;
    // Associates the object with the node of the row's MAC, asking the user when another
    // object holds that node; false when the user broke off the import.
    bool associationHandling(int line, IProperties *object, const Row &row, QString &logLine, NameUid &deleted);
    // The node of a row's MAC that another object holds, with the object's own former node.
    struct HeldNode
    {
        DataNode *node = nullptr;
        DataNode *previous = nullptr;
        IProperties *owner = nullptr;
    };
    // The model's side of associationHandling, on the model's thread: true when the row's
    // association is settled; false when the user must be asked about the node held.
    bool settleAssociation(IProperties *object, const Row &row, QString &logLine, HeldNode &held);
    // The question about a held node, from the job's thread, and the model's side of the answer.
    bool answerAssociation(int line, IProperties *object, const Row &row, QString &logLine, const HeldNode &held,
                           NameUid &deleted);
    void removeFromIndex(NameIndex &index, const NameUid &deleted) const;
    QString getRowMac(const Row &row) const;
    NameUid getNameUid(const IProperties *object) const;

    // The model the running loop applies the rows to.
    NodesModel *m_model = nullptr;
};
