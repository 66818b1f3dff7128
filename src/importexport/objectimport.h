#pragma once

#include "importexport/importthread.h"

class DataNode;
class IProperties;

// The part of the anchor and trackable imports they share: the row check's name, type and
// MAC, the forecast by name, the row loop over the objects of the kind matched by name, the
// field updates with their change text, and the association of each row's MAC with a radio
// node.
//
// The rows are applied on the model's thread, which alone reads or writes the model and the
// objects it owns. The association question is asked from the job's thread in between, so
// the GUI thread is free to show it.
class ObjectImport : public ImportThread
{
    Q_OBJECT
public:
    ObjectImport(QObject *parent, const QString &fileName, const QList<QHash<QString, QVariant>> &rows);

    // Files the existing objects of the kind by name, for countTargets and for the run, then
    // checks.
    int prepare(int &toAdd, int &toUpdate) override;

protected:
    // What a row's log line says of its object: added, updated or skipped; and the start of
    // the debug line of a name the model changed.
    struct LogTexts
    {
        QString added;
        QString updated;
        QString skipped;
        QString nameChanged;
    };
    // Name and uid of an object the user chose to delete during the loop.
    using NameUid = QPair<QString, QString>;
    using ObjectsByName = ItemsByKey<IProperties>;

    void run() override;
    // The name, the type (m_types), the kind's own fields (checkFields) and the MAC.
    QList<Error> checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const override;
    // How many existing objects of the kind bear the name.
    int countTargets(const QString &name) const override;
    QString getTargetKey(int at, const Row &row) const override;
    // Applies the row to a copy of the object it claims: any field that changes.
    bool changesTarget(int at, const Row &row, int claim) const override;

    // The row's fields of the kind beside its name, type and MAC.
    virtual QList<Error> checkFields(int line, Row &row) const = 0;
    // The kind's steps of the row loop; each is called on the model's thread (existingObjects
    // by the check pass too).
    // The existing objects a row can match, in the model's order, none flagged deleted.
    virtual QList<IProperties *> existingObjects() const = 0;
    // A new object of the kind, not yet in the model, named name.
    virtual IProperties *newObject(const QString &name) const = 0;
    // Applies the row's fields to the object; true when any value changed. Each change is
    // described in changes unless that is null.
    virtual bool applyFields(IProperties *object, const Row &row, QString *changes) const = 0;
    virtual void insertObject(IProperties *object) = 0;
    virtual void updateObject(IProperties *object) = 0;
    // Lets the model make the object's name unique among the objects of the kind.
    virtual void makeNameUnique(IProperties *object) = 0;

    // The model the loop applies the rows to, else the current document's; null without one.
    NodesModel *importModel() const;
    // The objects not flagged deleted, in their order.
    template <class Object>
    static QList<IProperties *> liveObjects(const QList<Object *> &objects)
    {
        QList<IProperties *> live;
        for (Object *object : objects) {
            if (!object->isDeleted())
                live.append(object);
        }
        return live;
    }
    // Applies one field of the row to the object and describes the change; true when the
    // object's value changed. Without a value in the row an object keeps its own value, and
    // one that has none gets defaultValue.
    bool updateValue(IProperties *object, const Row &row, const QString &key, QString *changes,
                     const QString &label, const QVariant &defaultValue) const;
    // The node of a row's MAC that another object holds, with the object's own former node.
    struct HeldNode
    {
        DataNode *node = nullptr;
        DataNode *previous = nullptr;
        IProperties *owner = nullptr;
    };
    // Associates the object with the node of the row's MAC, on the model's thread: true when
    // the row's association is settled; false when the user must be asked about the node held.
    // Either describes what it did in logLine unless that is null.
    bool settleAssociation(IProperties *object, const Row &row, QString *logLine, HeldNode &held);
    // The question about a held node, from the job's thread, and the model's side of the
    // answer; false when the user broke off the import.
    bool answerAssociation(int line, IProperties *object, const Row &row, QString *logLine, const HeldNode &held,
                           NameUid &deleted);
    // The existing objects by name for the run, on the model's thread: those prepare filed
    // when the model still holds the same objects under the same names, else filed anew.
    ObjectsByName takeIndex();
    void removeFromIndex(ObjectsByName &index, const NameUid &deleted) const;
    QString getRowMac(const Row &row) const;
    NameUid getNameUid(const IProperties *object) const;

    // The kind's values of the "type" column, and its log texts; set by its constructor.
    Choices m_types;
    LogTexts m_texts;

private:
    // The existing objects by name as prepare filed them, and the objects with their names in
    // the model's order at that moment: the run takes the index over when the model still
    // holds exactly those, and files the objects anew otherwise (the user may edit the project
    // while the forecast is shown).
    ObjectsByName m_filed;
    QList<IProperties *> m_filedObjects;
    QStringList m_filedNames;
    // The titles of the columns checked here, translated once for all rows.
    QString m_nameColumn;
    QString m_typeColumn;
    QString m_macColumn;
    // What the log says of an association opened for an object that had none.
    QString m_openedNote;
};
