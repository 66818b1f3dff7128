#pragma once

#include "document/iproperties.h"

#include <QSet>
#include <QString>

// Unique names within a list of items.
//
// findUniqueName returns the wanted text when no other item of the list holds it under
// key, else the first free "wanted (n)" for n = 2 .. 1998, else the wanted text itself.
// The item is never compared with itself; with skipDeleted, deleted items do not count.
// An absent key reads as an empty text, which takes part like any other.
//
// checkUniqueName applies that to the item's own current text and stores a non-empty
// result under key; it returns whether the result is not empty.

QString findFreeName(const QSet<QString> &taken, const QString &wanted);

template<typename Container>
QString findUniqueName(const Container &items, const IProperties *item, const QString &key,
                       const QString &wanted, bool skipDeleted)
{
    const IProperties *self = item;
    QSet<QString> taken;
    for (const auto *other : items) {
        const IProperties *candidate = other;
        if (!candidate || candidate == self)
            continue;
        if (skipDeleted && candidate->isDeleted())
            continue;
        taken.insert(candidate->value(key).toString());
    }
    return findFreeName(taken, wanted);
}

template<typename Container>
bool checkUniqueName(const Container &items, IProperties *item, const QString &key, bool skipDeleted)
{
    if (!item)
        return false;
    const QString name = findUniqueName(items, item, key, item->value(key).toString(), skipDeleted);
    if (name.isEmpty())
        return false;
    item->insert(key, name);
    return true;
}
