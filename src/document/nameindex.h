#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

class IProperties;

// The items of one model list by their "name": the unique-name rule of the list and its
// look-ups by name answer from here without walking the list, so that naming the ten
// thousandth item of an import costs what naming the first did.
//
// The owning model files each item it adds, unfiles each item it destroys, and files an item
// again whenever it hears of a change to it. An item renamed (or flagged deleted) without the
// model being told is found out when the model is next asked about that item (isStale): the
// model then files its whole list anew. Items flagged deleted stay filed but are passed over
// by every answer, as the rule passes over them.
//
// Besides the items under each name, the index counts, for every text W, the items named
// "W (n)" (n = 2 .. 1998, as the rule forms them), so the first free counter of W is known
// without trying the taken ones one by one.
class NameIndex
{
public:
    // Files the items, in list order, in place of what was filed.
    template <typename Item>
    void reset(const QList<Item *> &items)
    {
        clear();
        m_entries.reserve(items.size());
        for (Item *item : items)
            append(item);
    }
    void clear();
    // Files an item that now stands last in the list.
    void append(IProperties *item);
    // Files an item again under its current name and state; an item not filed is left alone.
    void refile(IProperties *item);
    // Unfiles the item.
    void remove(IProperties *item);
    // True when the item is filed under another name, or in another deleted state, than it
    // now has.
    bool isStale(const IProperties *item) const;

    // The items named name that are not flagged deleted, in list order.
    QList<IProperties *> itemsNamed(const QString &name) const;
    // True when an item other than self, not flagged deleted, is named name.
    bool isTaken(const QString &name, const IProperties *self) const;
    // The unique-name rule with deleted items skipped: wanted when no other item holds it,
    // else "wanted (n)" with the first free n from 2 to 1998, else wanted itself.
    QString uniqueName(const IProperties *self, const QString &wanted) const;
    // The counter n of a name "W (n)" (2 <= n <= 1998, written as the rule writes it), with W
    // in base; 0 for any other name.
    static int counterOf(const QString &name, QString *base);

private:
    struct Entry
    {
        QString name;
        quint64 order = 0; // rises along the list
        bool live = false; // not flagged deleted when filed
    };
    // How many live items hold each counter of one text, and the lowest counter none holds.
    struct Counters
    {
        QHash<int, int> holders;
        int firstFree = 2;
    };

    void file(IProperties *item, Entry &entry);
    void unfile(IProperties *item, const Entry &entry);
    static QString currentName(const IProperties *item);

    QHash<const IProperties *, Entry> m_entries;
    QHash<QString, QVector<IProperties *>> m_byName;
    QHash<QString, Counters> m_counters;
    quint64 m_nextOrder = 0;
};
