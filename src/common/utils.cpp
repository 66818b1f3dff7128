/*
 * Free helper functions for ids, hashes, hex and MAC address texts, URL pieces, widgets, number
 * checks and log files. Apart from constant tables nothing is kept between calls, so no order of
 * calls is needed. Two pairs depend on each other: isFullMacOf() must agree with fullMacAddress()
 * and hands it the inputs its quick path cannot judge, and pathFromUrl() cuts its result out of
 * what hostFromUrl() leaves. Unusable input mostly gives a fallback value, not an error.
 */
#include "common/utils.h"

#include "common/log.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QHash>
#include <QIcon>
#include <QJsonValue>
#include <QVariant>
#include <QKeyEvent>
#include <QUuid>

#include <array>
#include <cmath>
#include <limits>

QString createNewUID()
{
    // QUuid::toRfc4122 gives the same 16 bytes as reading the hex digits of the
    // braced text form two at a time.
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    // Sixteen bytes make 24 base64 characters, the last two of them "=" padding; the first 22 hold
    // all 128 bits.
    QString uid = QString::fromLatin1(bytes.toBase64().left(22));
    // This is the reverse of the usual URL-safe alphabet, which turns + into - and / into _: a
    // standard base64url decoder would read other bytes from an id that holds either character.
    uid.replace(QLatin1Char('+'), QLatin1Char('_'));
    uid.replace(QLatin1Char('/'), QLatin1Char('-'));
    return uid;
}

uint qHashStringPair(QStringView first, QStringView second, uint seed)
{
    // The first hash fills the upper half, so that swapping the two texts gives another value.
    // Only the lower 32 bits are returned: without the mixing below, the first text would not
    // count at all.
    quint64 mixed = (quint64(qHash(first, seed)) << 32) | qHash(second, seed);
    // The 64-bit finaliser of MurmurHash3.
    mixed ^= mixed >> 33;
    mixed *= Q_UINT64_C(0xff51afd7ed558ccd);
    mixed ^= mixed >> 33;
    mixed *= Q_UINT64_C(0xc4ceb9fe1a85ec53);
    mixed ^= mixed >> 33;
    return uint(mixed);
}

namespace {
std::array<quint32, 256> makeCrc32Table()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        // Each entry is the remainder of one byte value after eight shifts, lowest bit first. For
        // 128, seven shifts leave 1, and the eighth turns that into 0xEDB88320.
        quint32 crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
    return table;
}
}

quint32 calculate_crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = makeCrc32Table();
    // Starting from all ones makes leading zero bytes change the result. Empty data skips the
    // loop, and the inversion at the end then gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

QString quint8_hex(quint8 value)
{
    // Padded with zeros to a fixed width, so 10 gives "0A"; the two functions below do the same
    // with four and eight digits.
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString quint16_hex(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

QString quint32_hex(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QString fullMacAddress(const QString &mac)
{
    // Only the length decides: a text of 16 characters passes as already full, and whether the
    // characters are hex digits is not checked.
    if (mac.size() != 12)
        return mac.toUpper();
    // Written once into its own text: the indexes of the nodes and the imports ask for the
    // full form of every MAC they file or read.
    QString full(16, Qt::Uninitialized);
    // Written through a bare pointer without bounds checks: the 6, 4 and 6 characters below must
    // add up to the 16 reserved. "0a1b2c3d4e5f" becomes "0A1B2CFFFE3D4E5F".
    QChar *out = full.data();
    const QChar *in = mac.constData();
    const auto copy = [&out, in](int from, int to) {
        for (int at = from; at < to; ++at) {
            // Upper-casing by arithmetic holds for ASCII only. Other characters may even grow in
            // upper case, which the fixed 16 places could not take, so toUpper() does the whole
            // text then.
            const ushort code = in[at].unicode();
            if (code >= 0x80)
                return false;
            *out++ = QChar(code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code);
        }
        return true;
    };
    if (!copy(0, 6))
        return (mac.left(6) + QLatin1String("fffe") + mac.mid(6)).toUpper();
    for (const char letter : {'F', 'F', 'F', 'E'})
        *out++ = QLatin1Char(letter);
    if (!copy(6, 12))
        return (mac.left(6) + QLatin1String("fffe") + mac.mid(6)).toUpper();
    return full;
}

bool isFullMacOf(const QString &mac, const QString &fullMac)
{
    if (mac.size() != 12 || fullMac.size() != 16)
        return fullMacAddress(mac) == fullMac;
    const QChar *in = mac.constData();
    const QChar *full = fullMac.constData();
    // The full form of twelve ASCII characters is their upper case with "FFFE" in the middle;
    // any other character is left to fullMacAddress.
    const auto same = [in, full](int from, int to, int shift) {
        // Gives 1 for a match, 0 for a difference and -1 when a character is not ASCII. The shift
        // skips the inserted middle: with 4, character 6 of mac is held against character 10 of
        // fullMac.
        for (int at = from; at < to; ++at) {
            const ushort code = in[at].unicode();
            if (code >= 0x80)
                return -1;
            if (full[at + shift].unicode() != (code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code))
                return 0;
        }
        return 1;
    };
    const int head = same(0, 6, 0);
    if (head < 0)
        return fullMacAddress(mac) == fullMac;
    const int tail = same(6, 12, 4);
    if (tail < 0)
        return fullMacAddress(mac) == fullMac;
    // Only mac is upper-cased on the way; fullMac has to be in upper case already, its middle
    // included, or the two do not match.
    return head && tail && fullMac.midRef(6, 4) == QLatin1String("FFFE");
}

QString longMacAddress(const QString &mac)
{
    // The middle four characters are dropped whatever they hold; case is kept.
    if (mac.size() == 16)
        return mac.left(6) + mac.right(6);
    // Unlike the 16-character case, any other length comes back in upper case and otherwise whole.
    return mac.toUpper();
}

QString fullHttpUrl(const QString &host, bool secure)
{
    // The scheme is put in front unconditionally, so host must come without one.
    return (secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host.trimmed();
}

QString fullWsUrl(const QString &host, bool secure)
{
    QString url = (secure ? QStringLiteral("wss://") : QStringLiteral("ws://")) + host.trimmed();
    if (!url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

bool isSecureUrl(const QString &url)
{
    // Only the two plain schemes give false; a bare host without a scheme counts as secure here,
    // while getUrlProtocol() gives 0 for it.
    return !(url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
             || url.startsWith(QLatin1String("ws://"), Qt::CaseInsensitive));
}

QString hostFromUrl(const QString &url)
{
    const QLatin1String separator("://");
    const int at = url.indexOf(separator);
    if (at < 0)
        return url.trimmed();
    return url.mid(at + separator.size()).trimmed();
}

QString pathFromUrl(const QString &url)
{
    const QString host = hostFromUrl(url);
    const int slash = host.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : host.mid(slash + 1);
}

int getUrlProtocol(const QString &url)
{
    if (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("ws://"), Qt::CaseInsensitive))
        return 1;
    if (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("wss://"), Qt::CaseInsensitive))
        return 2;
    return 0;
}

QString UserAgent()
{
    QString agent = QCoreApplication::applicationName() + QLatin1Char('_')
                    + QCoreApplication::applicationVersion();
    agent.replace(QLatin1Char(' '), QLatin1Char('_'));
    return agent;
}

QString imageType(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("PNG");
    return QFileInfo(path).completeSuffix().toUpper();
}

QString imageName(const QString &path)
{
    // Cut at the last dot, so "plan.v2.png" gives "plan.v2".
    return QFileInfo(path).completeBaseName();
}

bool selectComboItemByData(QComboBox *box, const QVariant &value)
{
    // A null box ends the loop before it starts. The first match wins, and without a match the
    // current choice stays as it was.
    for (int i = 0; box && i < box->count(); ++i) {
        if (box->itemData(i) == value) {
            box->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void selectRowsAndShowFirst(QAbstractItemView *view, const QList<QModelIndex> &indexes)
{
    if (!view || !view->selectionModel())
        return;
    // Collected first and applied in one call, so that the selection model changes once and not
    // for every row. An empty list clears the selection.
    QItemSelection selection;
    for (const QModelIndex &index : indexes)
        selection.select(index, index);
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!indexes.isEmpty())
        view->scrollTo(indexes.first());
}

int fittingColumnWidth(const QTableView *table, int column, const QString &widestText, int minimum)
{
    if (!table)
        return minimum;
    int width = qMax(minimum, table->horizontalHeader()->sectionSizeHint(column));
    if (!widestText.isEmpty()) {
        // The item views leave a focus-frame margin and a pixel on each side of the text;
        // the grid line and the text layout's rounding up take one pixel each.
        const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        // With a focus-frame margin of 2, margin is 3, and a text 50 pixels wide needs 50 + 6 + 2
        // = 58.
        width = qMax(width, table->fontMetrics().horizontalAdvance(widestText) + 2 * margin + 2);
    }
    return width;
}

bool overrideShortcutKeys(QEvent *event, const QList<int> &keys)
{
    if (!event || event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() != Qt::NoModifier || !keys.contains(key->key()))
        return false;
    // Accepting the override makes Qt deliver the key to the widget as an ordinary key press
    // instead of triggering a shortcut. Keypad keys carry a modifier of their own and so are not
    // matched above.
    event->accept();
    return true;
}

void initInactivityCombobox(QComboBox *box, int seconds)
{
    if (!box)
        return;
    // The leading blanks line the numbers up in the list.
    static const struct {
        const char *text;
        int seconds;
    } choices[] = {
        {QT_TRANSLATE_NOOP("QObject", "Unlimited"), 0},
        {QT_TRANSLATE_NOOP("QObject", " 1 Minute"), 60},
        {QT_TRANSLATE_NOOP("QObject", " 3 Minutes"), 180},
        {QT_TRANSLATE_NOOP("QObject", "10 Minutes"), 600},
        {QT_TRANSLATE_NOOP("QObject", "30 Minutes"), 1800},
        {QT_TRANSLATE_NOOP("QObject", " 1 Hour"), 3600},
        {QT_TRANSLATE_NOOP("QObject", " 2 Hours"), 7200},
        {QT_TRANSLATE_NOOP("QObject", " 4 Hours"), 14400},
        {QT_TRANSLATE_NOOP("QObject", " 8 Hours"), 28800},
        {QT_TRANSLATE_NOOP("QObject", "12 Hours"), 43200},
        {QT_TRANSLATE_NOOP("QObject", "16 Hours"), 57600},
        {QT_TRANSLATE_NOOP("QObject", " 1 Day"), 86400},
        {QT_TRANSLATE_NOOP("QObject", " 2 Days"), 172800},
        {QT_TRANSLATE_NOOP("QObject", " 3 Days"), 259200},
        {QT_TRANSLATE_NOOP("QObject", " 4 Days"), 345600},
        {QT_TRANSLATE_NOOP("QObject", " 5 Days"), 432000},
        {QT_TRANSLATE_NOOP("QObject", " 6 Days"), 518400},
        {QT_TRANSLATE_NOOP("QObject", " 1 Week"), 604800},
        {QT_TRANSLATE_NOOP("QObject", " 2 Weeks"), 1209600},
        {QT_TRANSLATE_NOOP("QObject", " 3 Weeks"), 1814400},
        {QT_TRANSLATE_NOOP("QObject", " 1 Month"), 2592000},
    };
    // Entries are added to what the box holds already, so it should come in empty. The table's
    // texts are only marked for translation; they are translated here, in the language of the
    // moment.
    for (const auto &choice : choices)
        box->addItem(QIcon(), QCoreApplication::translate("QObject", choice.text), choice.seconds);

    const int index = box->findData(seconds, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Index 3 is "10 Minutes" in a box that was empty before: 90 seconds, which is not in the
    // list, selects that.
    box->setCurrentIndex(index >= 0 ? index : 3);
}

// The test is the same on both sides of zero, so -2^63 is turned down as well.
bool fitsInt64(double value)
{
    // 2^63, the first double past the largest 64-bit integer; a NaN compares false.
    return std::fabs(value) < 9223372036854775808.0;
}

int jsonWholeInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double outside int's range is
    // undefined. Written as a negation, the test also catches a NaN. So 3.0 gives 3, while 3.5 and
    // 1e10 give 0, which a caller cannot tell from a stored 0.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
        || std::floor(number) != number)
        return 0;
    return int(number);
}

void warnOutOfRange(const QString &item, const QString &field, const QString &value, const QString &instead)
{
    // The text in instead ends the sentence, as in "set to 20". All four are filled in by one
    // arg() call, so a "%1" inside a value is not replaced in turn.
    Log::log(LogWarning, QStringLiteral("%1: %2 %3 is out of range and is %4").arg(item, field, value, instead),
             QStringLiteral("warnOutOfRange"), __LINE__, false);
}

bool isNumericVariant(const QVariant &value)
{
    // Goes by the stored type, not the content: a string of digits is not numeric, nor is a bool.
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool openForAppendOnNewLine(QFile &file)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const qint64 size = file.size();
    if (size > 0) {
        // The caller's file is open for writing only, so the last byte is read through a second
        // handle.
        QFile existing(file.fileName());
        // Preset to a line end, so that nothing is added when the file cannot be read back.
        char last = '\n';
        if (existing.open(QIODevice::ReadOnly) && existing.seek(size - 1))
            existing.getChar(&last);
        if (last != '\n')
            file.write("\n");
    }
    return true;
}
