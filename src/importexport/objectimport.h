#pragma once

#include "importexport/importthread.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QVector>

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
    ObjectImport(QObject *parent, const QString &fileName, QList<QHash<QString, QVariant>> rows);

    // Files the existing objects of the kind by name, for the forecast and for the run, then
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
    // The existing objects a row can claim, by the name it gives. The model keeps names
    // unique by numbering the repeated ones ("Hall (2)", "Hall (3)", ...), so a row named Hall
    // claims the object named Hall first, then those numbered for Hall in the order of their
    // numbers, then any more named Hall, each object answering one row: a file whose rows
    // repeat a name finds again, row by row, the objects an earlier import of it made. The
    // numbered ones count only while the name is taken: by an object of the kind named so, or
    // an earlier row of the file; otherwise a new object would keep the name itself.
    class Claims
    {
    public:
        // The objects, in the model's order, with their names, and the names that objects
        // of the kind no row can match bear.
        void file(const QList<IProperties *> &objects, const QStringList &names, const QSet<QString> &elsewhere);
        // The next object for a row named name, claimed; null when the row adds one.
        IProperties *claim(const QString &name);
        // The object answers no row from now on (the user deleted it).
        void retire(IProperties *object);
        // Every object answers a row again.
        void restart();
        void clear();

    private:
        struct Group
        {
            QVector<IProperties *> named;            // named so, in the model's order
            QMap<int, QVector<IProperties *>> numbered; // by number, each in the model's order
            QVector<IProperties *> order;            // the order of claims, once asked
            int next = 0;
            bool seen = false; // a row gave the name
        };
        Group *groupOf(const QString &name);

        QHash<QString, Group> m_groups;
        QSet<QString> m_elsewhere;
        QSet<const IProperties *> m_claimed;
    };

    void run() override;
    // The name, the type (m_types), the kind's own fields (checkFields) and the MAC.
    QList<Error> checkItem(int line, Row &row, const QHash<QString, int> &macCounts) const override;
    // Claims the row's object as the run will, and applies the row to a copy of it: it
    // updates when any field changes.
    Outcome forecastRow(int at, const Row &row) override;
    // A MAC that no live node of the project bears.
    bool addsNode(int at, const Row &row, Outcome outcome) const override;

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
    // The names of the live objects of the kind that no row can match (existingObjects):
    // a new object given one of them is numbered.
    virtual QSet<QString> namesElsewhere() const;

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
    // answer; false when the user broke off the import. deleted is the object the user chose
    // to delete, if any.
    bool answerAssociation(int line, IProperties *object, const Row &row, QString *logLine, const HeldNode &held,
                           IProperties *&deleted);
    // The existing objects by name for the run, on the model's thread: those prepare filed
    // when the model still holds the same objects under the same names, else filed anew.
    void takeIndex(Claims &claims);
    // The deleted object answers no later row.
    void removeFromIndex(Claims &claims, IProperties *deleted) const;
    QString getRowMac(const Row &row) const;

    // The kind's values of the "type" column, and its log texts; set by its constructor.
    Choices m_types;
    LogTexts m_texts;

private:
    // The existing objects by name as prepare filed them, and the objects with their names in
    // the model's order at that moment: the run takes the index over when the model still
    // holds exactly those, and files the objects anew otherwise (the user may edit the project
    // while the forecast is shown).
    Claims m_filed;
    QList<IProperties *> m_filedObjects;
    QStringList m_filedNames;
    // The titles of the columns checked here, translated once for all rows.
    QString m_nameColumn;
    QString m_typeColumn;
    QString m_macColumn;
    // What the log says of an association opened for an object that had none.
    QString m_openedNote;
};
