/*
 * Holds one connector of a TDOA schedule as a bag of keyed values and translates it to and from
 * the two comma-separated row formats. parse1 and parse2 fill the bag from a row, collect1 and
 * collect2 build a row from it, and the schedule picks the pair that fits its TDOA version. The
 * bag keeps margins in whole millimetres for both versions, so only the version-1 pair converts
 * metres. Writing clamps slot and margin to what the format can carry and logs a warning, while
 * the bag keeps its own values.
 */
#include "document/tdoascheduleitem.h"

#include "common/log.h"
#include "common/utils.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// As texts made once: the getters run for every connector of every pass over a schedule.
const QString kSrcUid = QStringLiteral("src_uid");
const QString kDstUid = QStringLiteral("dst_uid");
const QString kSrcMac = QStringLiteral("src_mac");
const QString kDstMac = QStringLiteral("dst_mac");
const QString kSlotNo = QStringLiteral("slot_no");
const QString kSlotSect = QStringLiteral("slot_sect");
const QString kDimension = QStringLiteral("dimension");
const QString kEdgeType = QStringLiteral("edge_type");
const QString kMargin = QStringLiteral("margin");

// The row formats quantise margins to quarter metres; version 1 has 7 bits for the
// quarter count and version 2 has 8.
const int kMarginStepMm = 250;
// In millimetres the limits are 127 * 250 = 31750 and 255 * 250 = 63750; the assertions below tie
// the public constants to them.
const int kMaxMarginStepsV1 = 127;
const int kMaxMarginStepsV2 = 255;
const int kDefaultMarginMm1D = 3000;
static_assert(TDOAScheduleItem::MaxMarginMmV1 == kMaxMarginStepsV1 * kMarginStepMm, "version-1 margin limit");
static_assert(TDOAScheduleItem::MaxMarginMmV2 == kMaxMarginStepsV2 * kMarginStepMm, "version-2 margin limit");

// A row split at every comma, empty fields kept, white space around each field dropped.
QStringList splitRow(const QString &line)
{
    // Field 0 is the row index that collectCSV puts in front; both parsers skip it and start at
    // field 1.
    QStringList fields = line.split(QLatin1Char(','));
    for (QString &field : fields)
        field = field.trimmed();
    return fields;
}

int fieldToInt(const QString &field)
{
    return field.toInt(); // 0 for anything that is not an integer
}

// The size of a stored margin; the widest negative integer has no positive counterpart.
qint64 marginMagnitude(int marginMm)
{
    return qAbs(qint64(marginMm));
}

} // namespace

int TDOAScheduleItem::m_defaultDimension = 2;

TDOAScheduleItem::TDOAScheduleItem(IProperties *parent)
    : IProperties(parent)
{
    // No slot is set here, so hasSlot stays false until one is parsed or assigned.
    insert(kDimension, m_defaultDimension);
    insert(kEdgeType, 0);
    insert(kMargin, m_defaultDimension == 1 ? kDefaultMarginMm1D : 0);
}

QString TDOAScheduleItem::getTypeName() const
{
    return QStringLiteral("TDOA schedule item");
}

void TDOAScheduleItem::setDefaultDimension(int dimension)
{
    // Values below 1 leave the default as it was and values above 2 become 2, so new items start
    // with dimension 1 or 2.
    if (dimension < 1)
        return;
    m_defaultDimension = qMin(dimension, 2);
}

int TDOAScheduleItem::getDimension() const
{
    return getInt(kDimension, 0);
}

bool TDOAScheduleItem::hasSlot() const
{
    // Tests the key itself, because getSlotNumber gives 0 both for slot 0 and for no slot.
    return contains(kSlotNo);
}

int TDOAScheduleItem::getSlotNumber() const
{
    return getInt(kSlotNo, 0);
}

void TDOAScheduleItem::setSlotNumber(int number)
{
    insert(kSlotNo, number);
}

QChar TDOAScheduleItem::getSlotSection() const
{
    return toSection(value(kSlotSect));
}

void TDOAScheduleItem::setSlotSection(QChar section)
{
    // A null section stays in the bag as a key and reads back as null through toSection;
    // fixSection removes the key for version 1.
    insert(kSlotSect, section);
}

QString TDOAScheduleItem::getSlot() const
{
    QString text;
    if (hasSlot())
        text = QString::number(getSlotNumber());
    const QChar section = getSlotSection();
    if (!section.isNull())
        text += section;
    return text;
}

void TDOAScheduleItem::setSlot(const QString &slot)
{
    // Collects digits up to the first letter, which becomes the section, and skips other
    // characters: "12B" gives 12 and B. An empty text stores slot 0, after which hasSlot is true.
    const int maxNumber = std::numeric_limits<int>::max();
    int number = 0;
    bool tooLong = false;
    QChar section;
    for (const QChar c : slot) {
        if (c.isLetter()) {
            section = c;
            break;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || tooLong)
            continue;
        const int digit = c.unicode() - '0';
        // Checked before multiplying, so the number cannot overflow: 2147483647 still fits,
        // 2147483648 sets tooLong. The scan then goes on only to find the section letter.
        if (number > (maxNumber - digit) / 10)
            tooLong = true;
        else
            number = number * 10 + digit;
    }
    if (tooLong) {
        number = MaxSlotV2;
        warnOutOfRange(connectorText(), QStringLiteral("slot"), slot, QString::number(number));
    }
    setSlotNumber(number);
    setSlotSection(section);
}

int TDOAScheduleItem::parseSlotNumber(const QString &slot)
{
    if (slot.isEmpty())
        return 0;
    if (slot.at(slot.size() - 1).isDigit())
        return slot.toInt();
    // Drops exactly one trailing character, so "12A" gives 12, but "12AB" leaves "12A", which is
    // no integer and gives 0.
    return slot.left(slot.size() - 1).toInt();
}

QChar TDOAScheduleItem::parseSlotSection(const QString &slot)
{
    if (!slot.isEmpty() && slot.at(slot.size() - 1).isLetter())
        return slot.at(slot.size() - 1);
    return QChar();
}

QString TDOAScheduleItem::collectSlot(int number, QChar section)
{
    if (section.isNull())
        return QString::number(number);
    return QString::number(number) + section;
}

// The bag may hold a section as a character, a text or a numeric code: 'B', "B" and 66 all give B.
// Empty texts, zero and codes beyond 16 bits give the null character that means no section.
QChar TDOAScheduleItem::toSection(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QChar();
    switch (static_cast<int>(value.type())) {
    case QMetaType::QChar:
        return value.toChar();
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.isEmpty() ? QChar() : text.at(0);
    }
    default:
        break;
    }
    bool ok = false;
    const int code = value.toInt(&ok);
    return ok && code > 0 && code <= 0xFFFF ? QChar(code) : QChar();
}

int TDOAScheduleItem::marginMmFromMetres(double metres, const QString &connector)
{
    const double millimetres = std::floor(metres * 1000.0 + 0.5);
    // The range is tested while the value is still a double, since converting an out-of-range
    // double to int is undefined. NaN fails both comparisons and so reaches the branch below.
    if (millimetres >= std::numeric_limits<int>::min() && millimetres <= std::numeric_limits<int>::max())
        return static_cast<int>(millimetres);
    const QString value = QString::number(metres, 'g', 9) + QStringLiteral(" m");
    if (std::isnan(millimetres)) {
        warnOutOfRange(connector, QStringLiteral("margin"), value, QStringLiteral("no margin"));
        return 0;
    }
    // An out-of-range margin keeps its sign but shrinks to the version-1 limit: 3000000 m is
    // stored as 31750 mm.
    const int marginMm = millimetres < 0 ? -MaxMarginMmV1 : MaxMarginMmV1;
    warnOutOfRange(connector, QStringLiteral("margin"), value, QString::number(marginMm / 1000.0) + QStringLiteral(" m"));
    return marginMm;
}

// The leading :: in the body is needed: this member hides the global function of the same name,
// and an unqualified call with four texts would call itself without end.
void TDOAScheduleItem::warnOutOfRange(const QString &connector, const QString &field, const QString &value,
                                      const QString &stored)
{
    ::warnOutOfRange(QStringLiteral("TDOA connector ") + connector, field, value, QStringLiteral("read as ") + stored);
}

QString TDOAScheduleItem::connectorText() const
{
    // Both uids go in through one arg call, so a uid that contains a place marker such as %2 is
    // not substituted again.
    return QStringLiteral("%1 -> %2").arg(getString(kSrcUid), getString(kDstUid));
}

bool TDOAScheduleItem::isValid() const
{
    return true;
}

// A connector from an anchor to itself gets dimension 0, and one between different anchors at
// least 1. The earlier value is not remembered: dimension 2 set to 0 here comes back as 1 once the
// ends differ. An item without a source is left alone.
void TDOAScheduleItem::fixDimension()
{
    const QString src = getString(kSrcUid);
    if (src.isEmpty())
        return;
    const int dimension = getDimension();
    if (src == getString(kDstUid)) {
        if (dimension >= 1)
            insert(kDimension, 0);
    } else if (dimension == 0) {
        insert(kDimension, 1);
    }
}

// Depends on the dimension, so that must be settled first. Version 1 has no sections, version-2
// connectors above dimension 1 take the whole slot number, and the others must be in half A or B,
// with A as the fallback.
void TDOAScheduleItem::fixSection(int tdoaVersion)
{
    if (tdoaVersion <= 1) {
        remove(kSlotSect);
        return;
    }
    if (getDimension() > 1) {
        setSlotSection(QChar());
        return;
    }
    const QChar section = getSlotSection();
    if (section != QLatin1Char('A') && section != QLatin1Char('B'))
        setSlotSection(QLatin1Char('A'));
}

// Uids and MACs change ends together so that each end still names one anchor; slot, dimension,
// edge type and margin stay.
void TDOAScheduleItem::swap()
{
    const QString src = getString(kSrcUid);
    insert(kSrcUid, getString(kDstUid));
    insert(kDstUid, src);
    const QString srcMac = getString(kSrcMac);
    insert(kSrcMac, getString(kDstMac));
    insert(kDstMac, srcMac);
}

// Row order is index, source, destination, slot, dimension, edge type, margin in metres; the first
// three are required. "0,a,b,5,1,0,2.5" gives slot 5, dimension 1, edge type 0 and 2500 mm. A
// shorter row returns false before the bag is touched.
bool TDOAScheduleItem::parse1(const QString &line)
{
    const QStringList fields = splitRow(line);
    if (fields.size() < 3)
        return false;
    insert(kSrcUid, fields.at(1));
    insert(kDstUid, fields.at(2));
    if (fields.size() >= 4)
        insert(kSlotNo, fieldToInt(fields.at(3)));
    bool ok = false;
    // A missing or unreadable dimension becomes 2 whatever the default dimension is, while a
    // written 0 is kept.
    const int dimension = fields.size() >= 5 ? fields.at(4).toInt(&ok) : 0;
    insert(kDimension, ok ? dimension : 2);
    insert(kEdgeType, fields.size() >= 6 ? fieldToInt(fields.at(5)) : 0);
    int marginMm = 0;
    if (fields.size() >= 7) {
        // Metres in single precision, as the nodes hold them; halves round upwards.
        const float metres = fields.at(6).toFloat();
        marginMm = marginMmFromMetres(static_cast<double>(metres), connectorText());
    }
    insert(kMargin, marginMm);
    remove(kSlotSect);
    return true;
}

QString TDOAScheduleItem::collect1() const
{
    const int slot = qBound(0, getSlotNumber(), MaxSlotV1);
    // Whole quarter metres are counted, rounding down and dropping the sign: 2600 mm and -2600 mm
    // both give 10 steps, written as 2.5. 40000 mm would be 160 steps and is cut to 127, written
    // as 31.75.
    const qint64 steps = qMin(marginMagnitude(getInt(kMargin, 0)) / kMarginStepMm, qint64(kMaxMarginStepsV1));
    warnIfClamped(MaxSlotV1, kMaxMarginStepsV1);
    return QStringList{getString(kSrcUid), getString(kDstUid), QString::number(slot),
                       QString::number(getInt(kDimension, 0)), QString::number(getInt(kEdgeType, 0)),
                       QString::number(steps * 0.25, 'g', 6)}
            .join(QLatin1Char(','));
}

// Unlike version 1, the slot is required, a section flag follows it and the margin is in whole
// millimetres. "0,a,b,7,1,1,0,2500" gives slot 7B, dimension 1, edge type 0 and 2500 mm.
bool TDOAScheduleItem::parse2(const QString &line)
{
    const QStringList fields = splitRow(line);
    if (fields.size() < 4)
        return false;
    insert(kSrcUid, fields.at(1));
    insert(kDstUid, fields.at(2));
    insert(kSlotNo, fieldToInt(fields.at(3)));
    if (fields.size() >= 5)
        setSlotSection(fieldToInt(fields.at(4)) != 0 ? QLatin1Char('B') : QLatin1Char('A'));
    bool ok = false;
    const int dimension = fields.size() >= 6 ? fields.at(5).toInt(&ok) : 0;
    insert(kDimension, ok ? dimension : 2);
    insert(kEdgeType, fields.size() >= 7 ? fieldToInt(fields.at(6)) : 0);
    insert(kMargin, fields.size() >= 8 ? fieldToInt(fields.at(7)) : 0);
    // Must follow the dimension: a two-dimensional row loses the section just read from its flag,
    // and a four-field row, which defaults to dimension 2, gets none.
    fixSection(2);
    return true;
}

QString TDOAScheduleItem::collect2() const
{
    const int slot = qBound(0, getSlotNumber(), MaxSlotV2);
    const qint64 steps = qMin(marginMagnitude(getInt(kMargin, 0)) / kMarginStepMm, qint64(kMaxMarginStepsV2));
    warnIfClamped(MaxSlotV2, kMaxMarginStepsV2);
    return QStringList{getString(kSrcUid), getString(kDstUid), QString::number(slot),
                       QString::number(getSlotSection() == QLatin1Char('B') ? 1 : 0),
                       QString::number(getInt(kDimension, 0)), QString::number(getInt(kEdgeType, 0)),
                       QString::number(steps * kMarginStepMm)}
            .join(QLatin1Char(','));
}

// Reads the unclamped values from the bag and only logs; the collect methods do the clamping.
void TDOAScheduleItem::warnIfClamped(int maxSlot, int maxMarginSteps) const
{
    const QString connector = connectorText();
    const int slot = getSlotNumber();
    if (slot < 0 || slot > maxSlot) {
        Log::log(LogWarning,
                 QStringLiteral("TDOA connector %1: slot %2 is outside 0..%3 and is written as %4")
                         .arg(connector, QString::number(slot), QString::number(maxSlot),
                              QString::number(qBound(0, slot, maxSlot))),
                 QStringLiteral("warnIfClamped"), __LINE__, false);
    }
    const int marginMm = getInt(kMargin, 0);
    // Compares millimetres with the format's limit, so rounding down to a quarter metre within the
    // range is not reported.
    if (marginMagnitude(marginMm) > maxMarginSteps * kMarginStepMm) {
        const QString maxMetres = QString::number(maxMarginSteps * 0.25, 'g', 6);
        Log::log(LogWarning,
                 QStringLiteral("TDOA connector %1: margin %2 mm is above %3 m and is written as %3 m")
                         .arg(connector, QString::number(marginMm), maxMetres),
                 QStringLiteral("warnIfClamped"), __LINE__, false);
    }
}
