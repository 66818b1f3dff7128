#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QList>
#include <QtGlobal>

class QAbstractItemView;
class QComboBox;
class QEvent;
class QFile;
class QModelIndex;
class QTableView;
class QJsonValue;
class QVariant;

// Shared helpers without state; safe on any thread except those that touch a widget
// (initInactivityCombobox, selectComboItemByData, selectRowsAndShowFirst, fittingColumnWidth).

// A new item uid: the 16 bytes of a random UUID in standard Base64, cut to 22 characters,
// with "+" written as "_" and "/" as "-". The last character is always A, Q, g or w.
QString createNewUID();

// A hash of two strings taken together, for hash keys made of a pair such as two uids.
// Qt's own pair hash (one half's hash turned by 16 bits, xored with the other's) crowds
// uids that differ in a few characters into a few buckets once a table has 2^16 + 1 of
// them, and lookups then walk long chains; this one mixes every bit of both halves.
uint qHashStringPair(QStringView first, QStringView second, uint seed = 0);

// CRC-32 as used by zlib and IEEE 802.3 (reflected, polynomial 0xEDB88320); 0 for no data.
quint32 calculate_crc32(const QByteArray &data);

// Whether a variant holds a number of any integer or floating-point type (not a text that
// reads as one).
bool isNumericVariant(const QVariant &value);

// Upper-case hexadecimal, zero-padded to 2, 4 and 8 digits, no prefix.
QString quint8_hex(quint8 value);
QString quint16_hex(quint16 value);
QString quint32_hex(quint32 value);

// A node's MAC address has a 12-digit form and a 16-digit form with "FFFE" in the middle.
// Texts of any other length come back upper-cased and otherwise unchanged.
QString fullMacAddress(const QString &mac);
// Whether fullMacAddress(mac) is fullMac, found without writing the full form of mac.
bool isFullMacOf(const QString &mac, const QString &fullMac);
QString longMacAddress(const QString &mac);

// Opens the file (its name set) for appending text, creating it when missing. When what it
// holds does not end in a line break, one is written first, so that the appended text starts
// on a line of its own. False when it does not open.
bool openForAppendOnNewLine(QFile &file);

// Server addresses are stored as typed: a bare host[:port][/path] or a full URL.
QString fullHttpUrl(const QString &host, bool secure);
QString fullWsUrl(const QString &host, bool secure);
// False only for "http://" and "ws://" addresses: a bare host counts as secure.
bool isSecureUrl(const QString &url);
QString hostFromUrl(const QString &url);
QString pathFromUrl(const QString &url);
// 1 for http:// and ws://, 2 for https:// and wss://, 0 otherwise (a bare host too).
int getUrlProtocol(const QString &url);

// "<application name>_<version>" with blanks as "_", sent as the "X-User-Agent" header.
QString UserAgent();

// The image format of a floor-plan file by its complete suffix, upper case ("PNG" when
// no path is given), and the file name without folder and last suffix.
QString imageType(const QString &path);
QString imageName(const QString &path);

// Whether a number rounds to a 64-bit integer without overflow: false for values that are
// no number and for those of magnitude 2^63 or more.
bool fitsInt64(double value);
// A JSON member read as int: a whole number within the int range, else 0 (text, fractions
// and numbers too large for an int included).
int jsonWholeInt(const QJsonValue &value);
// Logs the warning that a number from outside was out of range for a field of an item and
// what is kept instead: "<item>: <field> <value> is out of range and is <instead>".
void warnOutOfRange(const QString &item, const QString &field, const QString &value, const QString &instead);

// Appends the inactivity time-out choices (seconds in Qt::UserRole) and selects the one
// for seconds, or the entry at index 3 when none matches.
void initInactivityCombobox(QComboBox *box, int seconds);
// Makes current the first item whose Qt::UserRole data equals the value (QVariant
// equality) and says whether one did; the current item stays when none does.
bool selectComboItemByData(QComboBox *box, const QVariant &value);
// Makes the whole rows of the indexes the view's selection (none for an empty list) and
// scrolls to the first index.
void selectRowsAndShowFirst(QAbstractItemView *view, const QList<QModelIndex> &indexes);
// A default width for a table column that shows its header (with the sort arrow) and a
// cell holding widestText whole, in the table's fonts; never less than minimum.
int fittingColumnWidth(const QTableView *table, int column, const QString &widestText = QString(), int minimum = 0);
// Accepts a shortcut override for one of the keys pressed without modifiers, so that the
// key goes to the focused widget rather than to a window-wide shortcut. True when it did.
bool overrideShortcutKeys(QEvent *event, const QList<int> &keys);
