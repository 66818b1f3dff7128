#include "document/tdoaschedule.h"

#include "common/log.h"
#include "common/utils.h"
#include "document/tdoascheduleitem.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QStringView>
#include <QStringList>

#include <limits>
#include <utility>
#include <vector>

namespace {

const char *const kUid = "uid";
const char *const kName = "name";
const char *const kTdoaVersion = "tdoa_version";
const char *const kContent = "content";
const char *const kDefault = "default";
const char *const kCollectionPath = "api/tdoa/schedules/";

// The text form names its row format in a "#version" line: "#version 2" carries rows of
// TDOA version 1, "#version 3" rows of TDOA version 2.
const char *const kHeaderV1 = "#version 2";
const char *const kHeaderV2 = "#version 3";

// The pairs of anchors that connectors join, a connector and its reverse giving the same
// pair: an open-addressing table over the pairs' hashes, filled without an allocation per
// pair, as merging reads every connector of two large schedules. The uids are viewed where
// the items hold them: those stay put while the index lives, as long as nobody changes the
// items read into it.
class AnchorPairIndex
{
public:
    explicit AnchorPairIndex(int expected)
        : m_seed(uint(qGlobalQHashSeed()))
    {
        size_t size = 16;
        while (size < size_t(expected) * 2)
            size *= 2;
        m_table.assign(size, Entry());
        m_mask = size - 1;
        m_pairs.reserve(size_t(expected));
    }

    // Adds the pair the connector joins; false when the index holds it already. At most the
    // expected number of pairs: the table then stays at most half full, so probes are short
    // and always find a free entry.
    bool insert(const TDOAScheduleItem *item)
    {
        QStringView low = uid(item, QStringLiteral("src_uid"));
        QStringView high = uid(item, QStringLiteral("dst_uid"));
        if (high < low)
            std::swap(low, high);
        const uint hash = qHashStringPair(low, high, m_seed);
        size_t at = hash & m_mask;
        for (; m_table[at].pair >= 0; at = (at + 1) & m_mask) {
            const Entry &entry = m_table[at];
            if (entry.hash == hash && m_pairs[size_t(entry.pair)].first == low &&
                m_pairs[size_t(entry.pair)].second == high)
                return false;
        }
        m_table[at] = Entry{hash, int(m_pairs.size())};
        m_pairs.emplace_back(low, high);
        return true;
    }

private:
    struct Entry
    {
        uint hash = 0;
        int pair = -1;
    };

    // The value as getString would give it, without copying a text.
    QStringView uid(const TDOAScheduleItem *item, const QString &key)
    {
        const auto found = item->constFind(key);
        if (found == item->constEnd())
            return QStringView();
        if (found.value().userType() == QMetaType::QString)
            return QStringView(*static_cast<const QString *>(found.value().constData()));
        m_converted.append(found.value().toString());
        return QStringView(m_converted.last());
    }

    uint m_seed;
    size_t m_mask = 0;
    std::vector<Entry> m_table;
    std::vector<std::pair<QStringView, QStringView>> m_pairs;
    // Uids stored as something other than text, converted once; QString data does not move
    // when the list grows.
    QStringList m_converted;
};

} // namespace

TDOASchedule::TDOASchedule()
    : IProperties(nullptr)
{
    insert(kUid, createNewUID());
}

TDOASchedule::TDOASchedule(const TDOASchedule *source)
    : IProperties(nullptr)
{
    if (source)
        copyItemsFrom(*source);
}

TDOASchedule::TDOASchedule(const TDOASchedule &source)
    : IProperties(nullptr)
{
    copyItemsFrom(source);
}

TDOASchedule::~TDOASchedule()
{
    releaseChildren();
    qDeleteAll(m_items);
    m_items.clear();
    m_currentItem = nullptr;
}

void TDOASchedule::copyItemsFrom(const TDOASchedule &source)
{
    // Bag, flags and errors; the copy keeps its own (empty) links.
    IProperties::operator=(source);
    for (const TDOAScheduleItem *sourceItem : source.m_items) {
        auto *item = new TDOAScheduleItem(this);
        item->IProperties::operator=(*sourceItem);
        m_items.append(item);
    }
}

QString TDOASchedule::getItemPath() const
{
    return QLatin1String(kCollectionPath) + getUID();
}

QString TDOASchedule::getUpdatePath() const
{
    return getItemPath();
}

QString TDOASchedule::getCollectionPath() const
{
    return QLatin1String(kCollectionPath);
}

QString TDOASchedule::getDeletePath() const
{
    return getItemPath();
}

QString TDOASchedule::getTypeName() const
{
    return QStringLiteral("TDOA schedule");
}

bool TDOASchedule::parse(const QJsonObject &object)
{
    IProperties::parse(object);
    if (object.isEmpty())
        return false;
    if (!contains(QString::fromLatin1(kTdoaVersion)))
        insert(kTdoaVersion, 1);

    QString content = getString(kContent);
    if (!content.contains(QLatin1Char(','))) {
        // Version-1 schedules travel as Base64 of the text's UTF-8 bytes; characters outside
        // the alphabet are skipped and the text ends at the first zero byte.
        QByteArray bytes = QByteArray::fromBase64(content.toLatin1());
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        content = QString::fromUtf8(bytes);
        insert(kContent, content);
    }
    parseCSV(content);
    return true;
}

bool TDOASchedule::parse1(const QJsonObject &object)
{
    const QJsonObject tdoa = object.value(QStringLiteral("tdoa")).toObject();
    if (tdoa.contains(QStringLiteral("schedule_contents")))
        insert(kContent, tdoa.value(QStringLiteral("schedule_contents")).toVariant());
    if (tdoa.contains(QStringLiteral("schedule_name")))
        insert(kName, tdoa.value(QStringLiteral("schedule_name")).toVariant());
    if (isEmpty())
        return false;
    parseCSV(getString(kContent));
    return true;
}

QJsonObject TDOASchedule::collect(IConnector::SendType type) const
{
    QJsonObject object;
    if (type != IConnector::ServerInsert)
        object.insert(QStringLiteral("uid"), getUID());
    object.insert(QStringLiteral("name"), getName());
    const int version = getInt(kTdoaVersion, 0);
    object.insert(QStringLiteral("tdoa_version"), version);
    const QString text = collectCSV();
    object.insert(QStringLiteral("content"),
                  version == 1 ? QString::fromLatin1(text.toUtf8().toBase64()) : text);
    return object;
}

void TDOASchedule::set(const IProperties *other)
{
    if (!other || other == this)
        return;
    const bool hadDefault = contains(QString::fromLatin1(kDefault));
    const QVariant ownDefault = value(kDefault);
    IProperties::operator=(*other);
    if (hadDefault)
        insert(kDefault, ownDefault);
    else
        remove(kDefault);
}

QString TDOASchedule::getUID() const
{
    return getString(kUid);
}

QString TDOASchedule::getName() const
{
    return getString(kName);
}

void TDOASchedule::setName(const QString &name)
{
    insert(kName, name);
}

int TDOASchedule::getTDOAVersion() const
{
    return getInt(kTdoaVersion, 0);
}

void TDOASchedule::setTDOAVersion(int version)
{
    insert(kTdoaVersion, version);
}

void TDOASchedule::appendItem(TDOAScheduleItem *item)
{
    if (!item)
        return;
    m_items.append(item);
    item->setParent(this);
}

void TDOASchedule::removeItem(TDOAScheduleItem *item)
{
    m_items.removeOne(item);
}

void TDOASchedule::clearItems()
{
    const QList<TDOAScheduleItem *> items = m_items;
    m_items.clear();
    m_currentItem = nullptr;
    qDeleteAll(items);
}

bool TDOASchedule::parseCSV(const QString &text)
{
    QString content = text;
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    insert(kContent, content);

    static const QRegularExpression versionSplit(QStringLiteral("version "),
                                                 QRegularExpression::CaseInsensitiveOption);
    int version = getInt(kTdoaVersion, 0);
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            // A directive names the row format; any other "#" line is a comment.
            const QStringList parts = line.split(versionSplit, Qt::SkipEmptyParts);
            if (parts.size() >= 2) {
                if (parts.at(1).startsWith(QLatin1Char('2')))
                    version = 1;
                else if (parts.at(1).startsWith(QLatin1Char('3')))
                    version = 2;
                else
                    continue;
                insert(kTdoaVersion, version);
            }
            continue;
        }
        auto *item = new TDOAScheduleItem(this);
        bool accepted = false;
        if (version == 1)
            accepted = item->parse1(line);
        else if (version == 2)
            accepted = item->parse2(line);
        if (accepted)
            m_items.append(item);
        else
            delete item;
    }
    return true;
}

QString TDOASchedule::collectCSV() const
{
    const bool version1 = getInt(kTdoaVersion, 0) == 1;
    QStringList lines;
    lines.reserve(m_items.size() + 1);
    lines.append(QLatin1String(version1 ? kHeaderV1 : kHeaderV2));
    for (int i = 0; i < m_items.size(); ++i) {
        const TDOAScheduleItem *item = m_items.at(i);
        lines.append(QString::number(i) + QLatin1Char(',') + (version1 ? item->collect1() : item->collect2()));
    }
    return lines.join(QLatin1Char('\n'));
}

void TDOASchedule::clearChangedFlags()
{
    if (!isDeleted())
        setChangedFlags(0);
    for (TDOAScheduleItem *item : qAsConst(m_items))
        item->setChangedFlags(0);
}

QString TDOASchedule::getNewSlot(int tdoaVersion, int dimension) const
{
    int max = -1;
    QChar maxSection;
    for (const TDOAScheduleItem *item : m_items) {
        const int number = item->getSlotNumber();
        const QChar section = item->getSlotSection();
        if (number > max) {
            max = number;
            maxSection = section;
        } else if (number == max && section > maxSection) {
            maxSection = section;
        }
    }
    // Only connectors of dimension 0 and 1 under version 2 share a number as its A and B
    // halves.
    const bool wholeNumber = tdoaVersion <= 1 || dimension > 1;
    if (!wholeNumber && maxSection == QLatin1Char('A'))
        return TDOAScheduleItem::collectSlot(max, QLatin1Char('B'));
    int next = 0;
    if (max < std::numeric_limits<int>::max()) {
        next = max + 1;
    } else {
        // No number follows the largest integer: the new connector takes the largest slot its
        // row can carry.
        next = tdoaVersion <= 1 ? TDOAScheduleItem::MaxSlotV1 : TDOAScheduleItem::MaxSlotV2;
        Log::log(LogWarning,
                 QStringLiteral("TDOA schedule \"%1\": slot %2 has no successor; the new connector gets slot %3")
                         .arg(getName(), QString::number(max), QString::number(next)),
                 QStringLiteral("getNewSlot"), __LINE__, false);
    }
    return wholeNumber ? QString::number(next) : TDOAScheduleItem::collectSlot(next, QLatin1Char('A'));
}

int TDOASchedule::getMaxNumber(QChar *section) const
{
    int max = 0;
    for (const TDOAScheduleItem *item : m_items)
        max = qMax(max, item->getSlotNumber());
    if (section) {
        QChar maxSection;
        for (const TDOAScheduleItem *item : m_items) {
            if (item->getSlotNumber() == max && item->getSlotSection() > maxSection)
                maxSection = item->getSlotSection();
        }
        *section = maxSection;
    }
    return max;
}

void TDOASchedule::convertSchedule(int tdoaVersion)
{
    const int current = getInt(kTdoaVersion, 1);
    insert(kTdoaVersion, tdoaVersion);
    if (current == 1 && tdoaVersion == 2)
        convertSchedule_1to2();
    else if (current == 2 && tdoaVersion == 1)
        convertSchedule_2to1();
    else if (current == 1 && tdoaVersion == 1)
        convertSchedule_1to1();
    else if (current == 2 && tdoaVersion == 2)
        convertSchedule_2to2();
}

void TDOASchedule::convertSchedule_1to2()
{
    // Old slot numbers map to codes; code c is slot number c / 2, section A for even c and
    // B for odd c. Two-dimensional connectors need a whole number, so they are numbered
    // first and skip the B half.
    int next = 0;
    QHash<int, int> codes;
    for (const TDOAScheduleItem *item : qAsConst(m_items)) {
        if (item->getDimension() < 2)
            continue;
        const int old = item->getSlotNumber();
        if (!codes.contains(old)) {
            codes.insert(old, next);
            next += 2;
        }
    }
    for (TDOAScheduleItem *item : qAsConst(m_items)) {
        const int old = item->getSlotNumber();
        if (item->getDimension() >= 2) {
            item->setSlotNumber(codes.value(old) / 2);
            item->setSlotSection(QChar());
            continue;
        }
        if (!codes.contains(old))
            codes.insert(old, next++);
        const int code = codes.value(old);
        item->setSlotNumber(code / 2);
        item->setSlotSection(code % 2 == 0 ? QLatin1Char('A') : QLatin1Char('B'));
    }
}

void TDOASchedule::convertSchedule_2to1()
{
    // Sections are dropped: A halves and whole numbers are numbered first, the B halves
    // after them, the counter running on through both passes.
    int counter = 0;
    QHash<int, int> numbers;
    auto renumber = [&](TDOAScheduleItem *item) {
        const int old = item->getSlotNumber();
        if (!numbers.contains(old))
            numbers.insert(old, counter++);
        item->setSlotNumber(numbers.value(old));
        item->remove(QStringLiteral("slot_sect"));
    };
    QList<TDOAScheduleItem *> halvesB;
    for (TDOAScheduleItem *item : qAsConst(m_items)) {
        if (item->getSlotSection() == QLatin1Char('B'))
            halvesB.append(item);
        else
            renumber(item);
    }
    numbers.clear();
    for (TDOAScheduleItem *item : qAsConst(halvesB))
        renumber(item);
}

void TDOASchedule::merge(const TDOASchedule *other)
{
    if (!other)
        return;
    // The pairs this schedule joins, kept up to date as connectors are copied in, so that
    // a pair also arrives only once from the other schedule itself. Copying changes none of
    // the items the index reads.
    const QList<TDOAScheduleItem *> incoming = other->m_items;
    AnchorPairIndex joined(m_items.size() + incoming.size());
    for (const TDOAScheduleItem *own : qAsConst(m_items))
        joined.insert(own);
    for (const TDOAScheduleItem *otherItem : incoming) {
        if (!joined.insert(otherItem))
            continue;
        auto *item = new TDOAScheduleItem(this);
        item->IProperties::operator=(*otherItem);
        m_items.append(item);
    }
}

bool TDOASchedule::hasItem(const TDOAScheduleItem *item) const
{
    if (!item)
        return false;
    const QString src = item->getString(QStringLiteral("src_uid"));
    const QString dst = item->getString(QStringLiteral("dst_uid"));
    for (const TDOAScheduleItem *own : m_items) {
        const QString ownSrc = own->getString(QStringLiteral("src_uid"));
        const QString ownDst = own->getString(QStringLiteral("dst_uid"));
        if ((ownSrc == src && ownDst == dst) || (ownSrc == dst && ownDst == src))
            return true;
    }
    return false;
}
