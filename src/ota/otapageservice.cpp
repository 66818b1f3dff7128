/*
 * Serves firmware image pages to nodes that ask for them over the stream. A notification goes to
 * answer(), which decodes it, looks the image up through findImage() and checks the page range,
 * and returns either an outcome naming the refusal or the complete hex text of the page.
 * onReceiveOta() then logs the refusal or posts the text. answer() changes no state and sends
 * nothing, so it can be called by itself; besides the notification it depends on the record given
 * to setRecord().
 */
#include "ota/otapageservice.h"

#include "common/log.h"
#include "common/utils.h"
#include "network/apiparameters.h"

namespace {

const QString kSource = QStringLiteral("onReceiveOta");

// The image with that GIT and CRC: the record's own, else the first component's.
QByteArray findImage(const QVariantMap &record, const QString &git, const QString &crc)
{
    const QString gitKey = QStringLiteral("GIT");
    const QString crcKey = QStringLiteral("CRC");
    const QString contentKey = QStringLiteral("Content");
    // A record can carry the matching GIT and CRC without a "Content" entry; the search then goes
    // on into the components instead of returning empty bytes.
    if (record.value(gitKey).toString() == git && record.value(crcKey).toString() == crc
        && record.contains(contentKey))
        return record.value(contentKey).toByteArray();
    const auto components = record.constFind(QStringLiteral("Components"));
    if (components == record.constEnd())
        return QByteArray();
    const QVariantList list = components->toList();
    for (const QVariant &item : list) {
        const QVariantMap component = item.toMap();
        if (component.value(gitKey).toString() == git && component.value(crcKey).toString() == crc)
            return component.value(contentKey).toByteArray();
    }
    return QByteArray();
}

// Fills the digits from the last to the first, so the number gets leading zeros and bits beyond
// the given digits are dropped: 500 (0x1F4) in four digits gives "01F4". The caller must have room
// for that many characters at out.
void appendHex(QChar *out, quint32 value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = QLatin1Char(kDigits[value & 0xf]);
        value >>= 4;
    }
}

} // namespace

OTAPageService::OTAPageService(QObject *parent)
    : QObject(parent)
{
}

// Fields are filled in as they are decoded, so a refused answer still holds what its log line
// prints; an unknown type returns before the MAC is read.
OTAPageService::Answer OTAPageService::answer(const QJsonObject &notification) const
{
    Answer result;
    const QJsonObject data = notification.value(QLatin1String("params")).toObject().value(QLatin1String("data")).toObject();
    result.type = data.value(QLatin1String("type")).toString();
    if (result.type != QLatin1String("ota_page_req"))
        return result;
    result.mac = data.value(QLatin1String("mac")).toString();
    const QJsonObject plist = data.value(QLatin1String("plist")).toObject();
    result.pageSize = jsonWholeInt(plist.value(QLatin1String("page_sz")));
    result.pageNumber = jsonWholeInt(plist.value(QLatin1String("page_n")));
    result.git = plist.value(QLatin1String("git")).toString();
    result.crc = plist.value(QLatin1String("crc")).toString();

    const QByteArray image = findImage(m_record, result.git, result.crc);
    if (image.isEmpty()) {
        result.outcome = Outcome::AnotherFirmware;
        return result;
    }
    // The offset in 64 bits: a page past the image, or one too large for the frame, is not
    // answered.
    const qint64 offset = qint64(result.pageNumber) * qint64(result.pageSize);
    // The signs are tested one by one because two negative numbers multiply to a positive offset.
    // The upper limits keep both numbers within the four hex digits written below.
    if (result.pageSize < 0 || result.pageSize > kMaxPageSize || result.pageNumber < 0
        || result.pageNumber > kMaxPageNumber || offset >= image.size()) {
        result.outcome = Outcome::OutOfRange;
        return result;
    }

    // With a 1000-byte image and 256-byte pages, page 3 starts at 768 and has 232 bytes left, so
    // 24 bytes of padding follow.
    const int available = int(qMin<qint64>(result.pageSize, image.size() - offset));
    const int headerSize = result.git.size() + result.crc.size() + 8;
    // Sized once, before the pointer is taken, because a later resize could move the buffer away
    // from out. The 8 in the header size is the two four-digit numbers.
    result.text.resize(headerSize + 2 * result.pageSize);
    QChar *out = result.text.data();
    std::copy(result.git.constBegin(), result.git.constEnd(), out);
    out += result.git.size();
    std::copy(result.crc.constBegin(), result.crc.constEnd(), out);
    out += result.crc.size();
    appendHex(out, quint16(result.pageSize), 4);
    appendHex(out + 4, quint16(result.pageNumber), 4);
    out += 8;
    const auto *page = reinterpret_cast<const uchar *>(image.constData() + offset);
    for (int i = 0; i < available; ++i, out += 2)
        appendHex(out, page[i], 2);
    // The last page is padded to the full size with erased flash bytes.
    for (int i = available; i < result.pageSize; ++i, out += 2) {
        out[0] = QLatin1Char('F');
        out[1] = QLatin1Char('F');
    }
    result.outcome = Outcome::Page;
    return result;
}

void OTAPageService::onReceiveOta(QJsonObject notification)
{
    const Answer page = answer(notification);
    switch (page.outcome) {
    case Outcome::UnknownType:
        Log::log(LogDebug, QStringLiteral("OTAWindow::onReceiveOta: Unknown type (ota_page_req: %1)").arg(page.type),
                 kSource);
        return;
    case Outcome::AnotherFirmware:
        Log::log(LogDebug,
                 QStringLiteral("OTAWindow::onReceiveOta (MAC = %1): Another FW, page: %2 (%3 bytes), crc: %4, git: %5")
                     .arg(page.mac)
                     .arg(page.pageNumber)
                     .arg(page.pageSize)
                     .arg(page.crc, page.git),
                 kSource);
        return;
    case Outcome::OutOfRange:
        Log::log(LogDebug,
                 QStringLiteral("OTAWindow::onReceiveOta (MAC = %1): page out of range, page: %2 (%3 bytes)")
                     .arg(page.mac)
                     .arg(page.pageNumber)
                     .arg(page.pageSize),
                 kSource);
        return;
    case Outcome::Page:
        break;
    }
    ApiParameters client;
    client.asyncSendOtaPage(page.mac, page.text);
    Log::log(LogMessage,
             QStringLiteral("Send OTA page (MAC = %1): page = %2 (%3 bytes)").arg(page.mac).arg(page.pageNumber).arg(page.pageSize),
             kSource);
}
