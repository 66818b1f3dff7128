/*
 * Files items in three tables that change together: the entry as filed, the items under each name,
 * and the counters held for each text. Filing and unfiling mirror each other, and unfiling works
 * from the stored entry, so an item renamed meanwhile still leaves the right places. Name look-ups
 * read each candidate's present name and deleted flag again, so a stale entry can hide an item but
 * is not reported under its old name.
 */
#include "document/nameindex.h"

#include "document/iproperties.h"

#include <algorithm>

namespace {

const QString kName = QStringLiteral("name");
// The rule tries the counters 2 to 1998 and then gives the wanted text back.
constexpr int kFirstCounter = 2;
constexpr int kLastCounter = 1998;

QString withCounter(const QString &wanted, int counter)
{
    return QStringLiteral("%1 (%2)").arg(wanted).arg(counter);
}

} // namespace

void NameIndex::clear()
{
    m_entries.clear();
    m_byName.clear();
    m_counters.clear();
    m_nextOrder = 0;
}

QString NameIndex::currentName(const IProperties *item)
{
    // An item lacking the property is filed under the empty text, together with those whose name
    // is empty.
    const auto found = item->constFind(kName);
    return found == item->constEnd() ? QString() : found.value().toString();
}

int NameIndex::counterOf(const QString &name, QString *base)
{
    const int size = name.size();
    if (size < 4 || name.at(size - 1) != QLatin1Char(')'))
        return 0;
    // The last " (" counts, so "A (2) (3)" has base "A (2)" and counter 3.
    const int open = name.lastIndexOf(QLatin1String(" ("));
    // Three characters besides the digits follow the base: for "Desk (12)", size 9 and open 4
    // leave 2 digits. Four digits at most keep the sum below from overflowing, and a leading zero
    // is refused because withCounter does not write one.
    const int digits = size - open - 3;
    if (open < 0 || digits < 1 || digits > 4 || name.at(open + 2) == QLatin1Char('0'))
        return 0;
    int counter = 0;
    for (int at = open + 2; at < size - 1; ++at) {
        const QChar c = name.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        counter = counter * 10 + (c.unicode() - '0');
    }
    // "Desk (1)" and "Desk (1999)" are ordinary names. The base is written only on success.
    if (counter < kFirstCounter || counter > kLastCounter)
        return 0;
    *base = name.left(open);
    return counter;
}

void NameIndex::file(IProperties *item, Entry &entry)
{
    entry.name = currentName(item);
    entry.live = !item->isDeleted();
    // Deleted items are filed by name too; only the counters leave them out.
    m_byName[entry.name].append(item);
    QString base;
    const int counter = entry.live ? counterOf(entry.name, &base) : 0;
    if (counter == 0)
        return;
    Counters &counters = m_counters[base];
    // Keeps firstFree the lowest counter nobody holds. With 3 held and firstFree 2, filing "W (2)"
    // moves it past 3 to 4. It stops at 1999 at the latest, as counterOf gives nothing above 1998.
    if (++counters.holders[counter] == 1 && counter == counters.firstFree) {
        while (counters.holders.contains(counters.firstFree))
            ++counters.firstFree;
    }
}

void NameIndex::unfile(IProperties *item, const Entry &entry)
{
    const auto named = m_byName.find(entry.name);
    if (named != m_byName.end()) {
        named->removeOne(item);
        if (named->isEmpty())
            m_byName.erase(named);
    }
    QString base;
    const int counter = entry.live ? counterOf(entry.name, &base) : 0;
    if (counter == 0)
        return;
    const auto counters = m_counters.find(base);
    if (counters == m_counters.end())
        return;
    const auto holders = counters->holders.find(counter);
    // A counter with no holder left is erased rather than kept at zero, because file tests with
    // contains. Releasing 2 while firstFree is 4 brings it back to 2; releasing 7 leaves it at 4.
    if (holders != counters->holders.end() && --holders.value() <= 0) {
        counters->holders.erase(holders);
        counters->firstFree = std::min(counters->firstFree, counter);
        if (counters->holders.isEmpty())
            m_counters.erase(counters);
    }
}

void NameIndex::append(IProperties *item)
{
    if (!item)
        return;
    if (m_entries.contains(item)) {
        // An item already filed keeps its order number.
        refile(item);
        return;
    }
    // The reference stays valid during file, which does not touch m_entries.
    Entry &entry = m_entries[item];
    entry.order = m_nextOrder++;
    file(item, entry);
}

void NameIndex::refile(IProperties *item)
{
    if (!item)
        return;
    const auto found = m_entries.find(item);
    if (found == m_entries.end() || !isStale(item))
        return;
    // Unfile first: file overwrites the name and state in the entry that unfile needs. The order
    // number survives both.
    unfile(item, found.value());
    file(item, found.value());
}

void NameIndex::remove(IProperties *item)
{
    const auto found = m_entries.find(item);
    if (found == m_entries.end())
        return;
    unfile(item, found.value());
    m_entries.erase(found);
}

bool NameIndex::isStale(const IProperties *item) const
{
    const auto found = m_entries.constFind(item);
    if (found == m_entries.cend())
        return false;
    // The live flag is the opposite of deleted, so the two being equal means that the deleted flag
    // has flipped since filing.
    return found->live == item->isDeleted() || found->name != currentName(item);
}

QList<IProperties *> NameIndex::itemsNamed(const QString &name) const
{
    QList<IProperties *> items;
    const auto named = m_byName.constFind(name);
    if (named == m_byName.cend())
        return items;
    for (IProperties *item : *named) {
        if (!item->isDeleted() && currentName(item) == name)
            items.append(item);
    }
    // Refiled items move to the end of their name's vector, so list order has to be restored from
    // the order numbers.
    if (items.size() > 1) {
        std::sort(items.begin(), items.end(), [this](const IProperties *a, const IProperties *b) {
            return m_entries.value(a).order < m_entries.value(b).order;
        });
    }
    return items;
}

bool NameIndex::isTaken(const QString &name, const IProperties *self) const
{
    const auto named = m_byName.constFind(name);
    if (named == m_byName.cend())
        return false;
    for (const IProperties *item : *named) {
        if (item != self && !item->isDeleted() && currentName(item) == name)
            return true;
    }
    return false;
}

QString NameIndex::uniqueName(const IProperties *self, const QString &wanted) const
{
    if (!isTaken(wanted, self))
        return wanted;
    int counter = kFirstCounter;
    // The wanted text is the base as it stands: if "Desk (2)" is wanted and taken, the result is
    // "Desk (2) (2)".
    const auto counters = m_counters.constFind(wanted);
    if (counters != m_counters.cend()) {
        counter = counters->firstFree;
        // The item's own counter is free for the item itself.
        const auto own = m_entries.constFind(self);
        QString base;
        // With "Desk", "Desk (2)" and "Desk (3)" filed, firstFree is 4, yet the item named "Desk
        // (2)" gets 2 back when it asks for "Desk", provided no other item shares that counter.
        const int ownCounter = own != m_entries.cend() && own->live ? counterOf(own->name, &base) : 0;
        if (ownCounter > 0 && ownCounter < counter && base == wanted
            && counters->holders.value(ownCounter) == 1)
            counter = ownCounter;
    }
    if (counter > kLastCounter)
        return wanted;
    // The counts are of the items as they were filed: the candidate is read once more, and
    // should an item have changed unseen, the counters are tried in turn.
    if (!isTaken(withCounter(wanted, counter), self))
        return withCounter(wanted, counter);
    for (counter = kFirstCounter; counter <= kLastCounter; ++counter) {
        const QString candidate = withCounter(wanted, counter);
        if (!isTaken(candidate, self))
            return candidate;
    }
    return wanted;
}
