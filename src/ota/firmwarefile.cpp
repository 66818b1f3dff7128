/*
 * Turns a firmware file into a QVariantMap record and renders the loaded record as text. read()
 * gathers its result in a Reading and touches no member: after a size check it hands a ".fw" name
 * to readPackage() and other names to readImage(), and both pass their images through
 * defineCompanentInfo(), which prefers the binary block and falls back to text tags. take() then
 * makes a good record the loaded one and updates the recent paths in memory. ReadControl carries
 * the stop request in and the progress out through atomics, so another thread can use it during a
 * read.
 */
#include "ota/firmwarefile.h"

#include "common/log.h"
#include "common/utils.h"
#include "storage/fileconnector.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The information block: 72 bytes from the marker, searched for in the last 80 bytes.
const QByteArray kMarker = QByteArrayLiteral("FIS");
constexpr int kBlockSize = 72;
// The window is 8 bytes longer than the block, so up to 8 bytes may follow a block that is still
// found.
constexpr int kMarkerWindow = 80;
constexpr int kTypeOffset = 6;
constexpr int kBoardOffset = 8;
constexpr int kChipOffset = 10;
constexpr int kGitOffset = 12;
constexpr int kVersionOffset = 28;
// The version fills bytes 28 to 67 of the block and the checksum bytes 68 to 71, which end it at
// 72. A change to one of these offsets or sizes has to keep the others in step.
constexpr int kVersionSize = 40;
constexpr int kCrcOffset = 68;

const QByteArray kBoardTag = QByteArrayLiteral("@BoardVer");
const QByteArray kFirmwareTag = QByteArrayLiteral("@Firmware");
const QByteArray kVersionTag = QByteArrayLiteral("@FwStr");
// Both tags are 9 characters long, so their value starts after one byte in between. The
// 6-character "@FwStr" likewise has its value at 7.
constexpr int kTagValueOffset = 10; // "@BoardVer" and "@Firmware"
constexpr int kVersionTagValueOffset = 7;

const QString kDescriptor = QStringLiteral("DESCRIPTOR");
const QString kSettingsGroup = QStringLiteral("OTAWindow");
const QString kSettingsFiles = QStringLiteral("files");

quint8 byteAt(const QByteArray &content, int pos)
{
    // Plain char may be signed. Without the cast a byte 0xFF would become -1 and spoil the shifts
    // and ORs of be16At() and be32At().
    return quint8(content.at(pos));
}

quint16 be16At(const QByteArray &content, int pos)
{
    // High byte first: the bytes 0x12 0x34 give 0x1234. The caller makes sure that pos + 1 lies
    // inside the content.
    return quint16((byteAt(content, pos) << 8) | byteAt(content, pos + 1));
}

quint32 be32At(const QByteArray &content, int pos)
{
    // Each byte is widened to quint32 before it is shifted, because a top byte of 0x80 or more
    // moved up by 24 would not fit a signed int.
    return (quint32(byteAt(content, pos)) << 24) | (quint32(byteAt(content, pos + 1)) << 16)
        | (quint32(byteAt(content, pos + 2)) << 8) | quint32(byteAt(content, pos + 3));
}

// Text from pos up to the first zero byte, never past end.
QString zeroEndedText(const QByteArray &content, int pos, int end)
{
    // The search runs to the end of the content, so a zero found beyond the field is ignored in
    // the next line. A 40-byte version field with no zero in it yields all 40 bytes.
    const int zero = content.indexOf('\0', pos);
    const int stop = zero >= 0 && zero < end ? zero : end;
    return QString::fromUtf8(content.constData() + pos, stop - pos);
}

QString jsonText(const QJsonObject &object, const QString &key)
{
    // A missing key and a value of another type both give an empty text; a number is not turned
    // into digits.
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString crcText(const QByteArray &content)
{
    return quint32_hex(calculate_crc32(content));
}

// A zip archive starts with a local file header, or, when it is empty, with its end record.
bool isZipArchive(const QByteArray &start)
{
    // Both literals are four bytes long, so a file shorter than that matches neither and is no
    // archive.
    return start == QByteArrayLiteral("PK\x03\x04") || start == QByteArrayLiteral("PK\x05\x06");
}

QString notFirmwareText(const QString &fileName)
{
    return QCoreApplication::translate("OTAWindow", "'%1' is not a firmware image or package: it holds neither a "
                                                    "firmware information block nor firmware tags.")
        .arg(fileName);
}

} // namespace

// The recent paths are not loaded here; readRecentFiles() does that.
FirmwareFile::FirmwareFile(WarningHandler warn)
    : m_warn(std::move(warn))
    , m_storedRecentFiles(SharedRecord::settingsTextList(kSettingsGroup, kSettingsFiles, kMaxRecentFiles))
{
}

void FirmwareFile::warn(const QString &title, const QString &text) const
{
    // Without a handler the warning goes to the log, so a FirmwareFile made without a window still
    // leaves a trace of a refused file.
    if (m_warn)
        m_warn(title, text);
    else
        Log::warning(title + QStringLiteral(": ") + text);
}

double FirmwareFile::ReadControl::progress() const
{
    // The result is -1 until the reader has set a total, which tells "not known yet" from 0. For a
    // package of three components the total is 4, so the value is 0.25 once the descriptor is
    // read.
    const qint64 steps = total.load(std::memory_order_relaxed);
    return steps > 0 ? double(done.load(std::memory_order_relaxed)) / double(steps) : -1.0;
}

namespace {

// Whether a read was asked to stop; says so in reading.
bool stopAsked(FirmwareFile::ReadControl *control, FirmwareFile::Reading &reading)
{
    // A null control means that the read cannot be stopped. The readers call this between steps,
    // so a stop takes effect at the next step and not inside a file or archive read.
    if (!control || !control->stop.load(std::memory_order_acquire))
        return false;
    reading.stopped = true;
    return true;
}

void stepDone(FirmwareFile::ReadControl *control, qint64 steps)
{
    if (!control)
        return;
    // The count is raised before the callback runs, so a callback that asks for progress() sees
    // this step included. The callback runs on the reading thread.
    control->done.fetch_add(steps, std::memory_order_relaxed);
    if (control->afterStep)
        control->afterStep();
}

bool refuse(FirmwareFile::Reading &reading, const QString &title, const QString &text)
{
    // The non-empty text is what marks the reading as failed for read() and take(). The constant
    // false lets a reader refuse and return in one statement.
    reading.warningTitle = title;
    reading.warningText = text;
    return false;
}

} // namespace

FirmwareFile::Reading FirmwareFile::read(const QString &path, ReadControl *control)
{
    Reading reading;
    if (hasFirmwareSize(path, reading)) {
        // The name alone picks the reader, in either letter case. A zip archive under another name
        // is therefore treated as a single image.
        if (path.toUpper().endsWith(QLatin1String(".FW")))
            readPackage(path, reading, control);
        else
            readImage(path, reading, control);
    }
    // The readers fill the record as they go, so a refusal or stop halfway leaves some keys
    // behind. Clearing them keeps a partial record from being taken for a result.
    if (reading.stopped || !reading.warningText.isEmpty())
        reading.record.clear();
    return reading;
}

bool FirmwareFile::take(const QString &path, Reading reading)
{
    // A file that fails (a wrong file chosen by mistake) leaves the firmware loaded before it
    // as it was; one whose read was stopped leaves everything as it was.
    if (reading.stopped)
        return false;
    // Removed before the outcome is looked at: a file that failed drops out of the recent list,
    // and one that loaded moves to the front instead of being listed twice.
    m_recentFiles.removeAll(path);
    if (!reading.warningText.isEmpty()) {
        warn(reading.warningTitle, reading.warningText);
        return false;
    }
    m_record = std::move(reading.record);
    m_recentFiles.prepend(path);
    return true;
}

bool FirmwareFile::loadFile(const QString &path)
{
    // Reads on the calling thread with no control, so this form blocks until the file is done and
    // cannot be stopped.
    return take(path, read(path));
}

bool FirmwareFile::hasFirmwareSize(const QString &path, Reading &reading)
{
    // Said before the file is looked into, whatever its name: a package named ".fw" that is
    // empty or huge is no more a package than an image.
    const QFileInfo info(path);
    if (!info.isFile())
        return true; // the readers say why it cannot be read
    if (info.size() == 0)
        return refuse(reading, QCoreApplication::translate("OTAWindow", "Load file..."),
                      QCoreApplication::translate("OTAWindow", "File '%1' is empty!").arg(path));
    // A firmware file is held in memory whole, so one above the cap is refused.
    if (info.size() > kMaxPackageMemberBytes)
        return refuse(reading, QCoreApplication::translate("OTAWindow", "Load file..."),
                      QCoreApplication::translate("OTAWindow", "The file %1 is larger than %2 MiB and cannot be a firmware file.")
                          .arg(path)
                          .arg(kMaxPackageMemberBytes / (1024 * 1024)));
    return true;
}

bool FirmwareFile::readPackage(const QString &path, Reading &reading, ReadControl *control)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString title = QCoreApplication::translate("OTAWindow", "Loading file: %1");
    const QString unreadable = QCoreApplication::translate("OTAWindow", "The firmware package cannot be read!");
    // Only a zip archive is handed to the archive reader, which takes every file it reads for
    // a project file.
    QFile file(path);
    // peek() leaves the read position alone. A file that cannot be opened skips this test and is
    // left to the archive checks below, which word the refusal differently.
    if (file.open(QIODevice::ReadOnly) && !isZipArchive(file.peek(4)))
        return refuse(reading, title.arg(fileName), notFirmwareText(fileName));
    file.close();
    FileConnector archive(path, FileConnector::eRead);
    // The declared sizes are compared with the cap before anything is inflated, so an archive that
    // announces an oversized member is refused without unpacking it.
    if (!archive.hasReadableDirectory() || !archive.hasEntry(kDescriptor)
        || archive.largestDeclaredSize() > kMaxPackageMemberBytes)
        return refuse(reading, title.arg(fileName), unreadable);
    if (stopAsked(control, reading))
        return false;
    QByteArray descriptorBytes = archive.readEntry(kDescriptor, kMaxPackageMemberBytes);
    // A null result is the failure; an entry that is merely empty is not null and passes this
    // test.
    if (descriptorBytes.isNull())
        return refuse(reading, title.arg(fileName), unreadable);
    // The JSON parser rejects a document followed by other bytes, so zero padding after the text
    // has to go: {"a":1} followed by two zero bytes is parsed as {"a":1}.
    const int zero = descriptorBytes.indexOf('\0');
    if (zero >= 0)
        descriptorBytes.truncate(zero);
    const QJsonObject descriptor = QJsonDocument::fromJson(descriptorBytes).object();
    const QJsonArray list = descriptor.value(QLatin1String("firmwareList")).toArray();
    // The descriptor and each component are a step.
    if (control)
        control->total.store(1 + list.size(), std::memory_order_relaxed);
    stepDone(control, 1);

    QVariantMap &record = reading.record;
    // 0 marks a package. defineCompanentInfo() gives an image or a component 1 or 2, and the text
    // methods below branch on zero or not zero.
    record.insert(QStringLiteral("FileType"), 0);
    record.insert(QStringLiteral("Path"), path);
    record.insert(QStringLiteral("FileName"), fileName);
    record.insert(QStringLiteral("Size"), QFileInfo(path).size());
    // Without "boardId" the record has no CBID key at all, which boardText() treats like an empty
    // one.
    if (descriptor.contains(QLatin1String("boardId")))
        record.insert(QStringLiteral("CBID"), jsonText(descriptor, QStringLiteral("boardId")));
    record.insert(QStringLiteral("BoardName"), jsonText(descriptor, QStringLiteral("boardName")));
    record.insert(QStringLiteral("Version"), jsonText(descriptor, QStringLiteral("versionString")));

    QList<QVariantMap> components;
    // Counts the component bytes unpacked so far, without the descriptor, so that many members,
    // each within its own cap, cannot together exceed the package cap.
    qint64 inflated = 0;
    for (const QJsonValue &item : list) {
        if (stopAsked(control, reading))
            return false;
        const QJsonObject element = item.toObject();
        QVariantMap component;
        const QString member = jsonText(element, QStringLiteral("binFileName"));
        component.insert(QStringLiteral("FileName"), member);
        component.insert(QStringLiteral("SN"), jsonWholeInt(element.value(QLatin1String("sn"))));
        component.insert(QStringLiteral("FirmwareName"), jsonText(element, QStringLiteral("fwName")));
        // The chip ID here and the firmware type below must be in the map before
        // defineCompanentInfo() runs: when the keys exist, defineByFIS() compares them with the
        // image instead of filling them in.
        component.insert(QStringLiteral("ChipID"), jsonWholeInt(element.value(QLatin1String("chipId"))));
        component.insert(QStringLiteral("ArchId"), jsonText(element, QStringLiteral("archId")));
        component.insert(QStringLiteral("FirmwareType"), jsonWholeInt(element.value(QLatin1String("fwType"))));
        QByteArray content;
        // A member the archive lacks keeps empty content. defineCompanentInfo() then finds neither
        // block nor tags in it, so the whole package is refused with the "not a firmware image"
        // text under that member's name.
        if (archive.hasEntry(member)) {
            // The smaller limit wins: when the package has less room left than one member may
            // take, only that remainder is allowed.
            content = archive.readEntry(member, std::min(kMaxPackageMemberBytes, kMaxPackageBytes - inflated));
            if (content.isNull())
                return refuse(reading, title.arg(member), unreadable);
            inflated += content.size();
        }
        component.insert(QStringLiteral("Content"), content);
        component.insert(QStringLiteral("Size"), content.size());
        const QString error = defineCompanentInfo(component);
        if (!error.isEmpty())
            return refuse(reading, title.arg(member), error);
        components.append(component);
        stepDone(control, 1);
    }

    // Stable, so components with the same SN keep the descriptor's order: a with 2, b with 1 and c
    // with 1 become b, c, a. The lists in the text methods follow this order.
    std::stable_sort(components.begin(), components.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(QStringLiteral("SN")).toInt() < b.value(QStringLiteral("SN")).toInt();
    });
    // The maps are wrapped as QVariants so that the components fit into the record itself; readers
    // unpack them with toList() and toMap().
    QVariantList stored;
    stored.reserve(components.size());
    for (const QVariantMap &component : qAsConst(components))
        stored.append(component);
    record.insert(QStringLiteral("Components"), stored);
    return true;
}

bool FirmwareFile::readImage(const QString &path, Reading &reading, ReadControl *control)
{
    const QString title = QCoreApplication::translate("OTAWindow", "Load file...");
    const QString readError = QCoreApplication::translate("OTAWindow", "Error of reading file (%1)!").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(reading, title, readError);
    // Progress is counted in bytes here, while readPackage() counts the descriptor and components.
    if (control)
        control->total.store(file.size(), std::memory_order_relaxed);
    // In pieces, so that a stop is heard while a slow disk reads.
    constexpr qint64 kPieceBytes = 1024 * 1024;
    QByteArray content;
    // Reserving up front avoids copying the content again and again as pieces are added. The bound
    // holds even if the file has grown since its size was checked.
    content.reserve(int(std::min(file.size(), kMaxPackageMemberBytes)));
    for (;;) {
        if (stopAsked(control, reading))
            return false;
        const QByteArray piece = file.read(kPieceBytes);
        // Tested before the empty piece, because a failed read also returns nothing. In the other
        // order an error would look like the end of the file and a truncated image would go on to
        // be examined.
        if (file.error() != QFileDevice::NoError)
            return refuse(reading, title, readError);
        if (piece.isEmpty())
            break;
        // The cap is tested after the append, so memory use can pass it by at most one piece of 1
        // MiB.
        content += piece;
        // A file that grows while it is read is held to the cap as it comes.
        if (content.size() > kMaxPackageMemberBytes)
            return refuse(reading, title,
                          QCoreApplication::translate("OTAWindow", "The file %1 is larger than %2 MiB and cannot be a firmware file.")
                              .arg(path)
                              .arg(kMaxPackageMemberBytes / (1024 * 1024)));
        stepDone(control, piece.size());
    }
    // hasFirmwareSize() has refused empty files already, but the file may have been emptied since,
    // or the path may not be a regular file, whose size is not checked there.
    if (content.isEmpty())
        return refuse(reading, title, QCoreApplication::translate("OTAWindow", "File '%1' is empty!").arg(path));
    QVariantMap &record = reading.record;
    record.insert(QStringLiteral("FileName"), QFileInfo(path).fileName());
    record.insert(QStringLiteral("Path"), path);
    record.insert(QStringLiteral("Content"), content);
    record.insert(QStringLiteral("Size"), content.size());
    // The record holds no FirmwareType or ChipID yet, so a block's own values are taken over
    // without a comparison.
    const QString error = defineCompanentInfo(record);
    if (!error.isEmpty())
        return refuse(reading, QCoreApplication::translate("OTAWindow", "Loading file: %1").arg(QFileInfo(path).fileName()),
                      error);
    return true;
}

QString FirmwareFile::defineCompanentInfo(QVariantMap &record)
{
    const QByteArray content = record.value(QStringLiteral("Content")).toByteArray();
    // For 1000 bytes the search starts at 920. A marker at 928 just fits, as 928 + 72 is 1000; one
    // at 929 does not, and the tags are tried instead. Content shorter than the window is searched
    // from 0.
    const int marker = content.indexOf(kMarker, qMax(0, content.size() - kMarkerWindow));
    // A marker too near the end to hold a whole block is no block.
    const bool block = marker >= 0 && marker + kBlockSize <= content.size();
    QString error = block ? defineByFIS(record, content, marker) : defineByText(record, content);
    // Without a block and without any of the tags the bytes are something else altogether (a
    // picture, a document): naming the first missing tag would not tell the user that.
    if (!block && !content.contains(kBoardTag) && !content.contains(kFirmwareTag) && !content.contains(kVersionTag))
        error = notFirmwareText(record.value(QStringLiteral("FileName")).toString());
    // 2 stands for a chip ID other than zero, 1 for zero or none. A component without a block can
    // still get 2, because its ChipID came from the descriptor.
    record.insert(QStringLiteral("FileType"), record.value(QStringLiteral("ChipID")).toInt() != 0 ? 2 : 1);
    return error;
}

QString FirmwareFile::defineByFIS(QVariantMap &record, const QByteArray &content, int marker)
{
    // Every fixed offset below is read without a further check, and this test is what keeps them
    // inside the content, whoever calls.
    if (marker < 0 || marker > content.size() - kBlockSize)
        return defineByText(record, content);

    const int type = byteAt(content, marker + kTypeOffset);
    const QString typeKey = QStringLiteral("FirmwareType");
    // A component brings the type from its descriptor and must agree with the block: 3 in the
    // descriptor and 4 in the block refuses the file. A single image has no such key and adopts
    // the block's byte.
    if (record.contains(typeKey)) {
        if (record.value(typeKey).toInt() != type)
            return QCoreApplication::translate("OTAWindow", "The type of firmware from the bin file (%1) does not match the value from the descriptor (%2)!")
                .arg(type)
                .arg(record.value(typeKey).toString());
    } else {
        record.insert(typeKey, type);
    }

    const int chip = byteAt(content, marker + kChipOffset);
    const QString chipKey = QStringLiteral("ChipID");
    if (record.contains(chipKey)) {
        if (record.value(chipKey).toInt() != chip)
            return QCoreApplication::translate("OTAWindow", "The chip ID from the bin file (%1) does not match the value from the descriptor (%2)!")
                .arg(chip)
                .arg(record.value(chipKey).toString());
    } else {
        record.insert(chipKey, chip);
    }

    // The chip ID decides how the same two bytes are read. With 0x01 0xFF a chip other than zero
    // gives the one number 0x01FF as CBID, while zero gives HwVer 1 and HwRev -1, as the bytes are
    // signed there. The text methods later choose their hardware label by whether CBID is present.
    if (chip != 0) {
        record.insert(QStringLiteral("CBID"), quint16_hex(be16At(content, marker + kBoardOffset)));
    } else {
        record.insert(QStringLiteral("HwVer"), int(qint8(byteAt(content, marker + kBoardOffset))));
        record.insert(QStringLiteral("HwRev"), int(qint8(byteAt(content, marker + kBoardOffset + 1))));
    }
    record.insert(QStringLiteral("GIT"), quint32_hex(be32At(content, marker + kGitOffset)));
    const int versionStart = marker + kVersionOffset;
    record.insert(QStringLiteral("Version"), zeroEndedText(content, versionStart, versionStart + kVersionSize));

    // The checksum covers the content from its first byte up to the stored value. With the marker
    // at 928 that is 996 bytes, compared with the big-endian number in bytes 996 to 999.
    const quint32 computed = calculate_crc32(content.left(marker + kCrcOffset));
    const quint32 stored = be32At(content, marker + kCrcOffset);
    if (computed != stored)
        return QCoreApplication::translate("OTAWindow", "The checksum of the component (%1) does not match the FIS value (%2)!")
            .arg(quint32_hex(computed), quint32_hex(stored));
    // This value is taken over the whole content, including the stored checksum and any bytes
    // after the block, so it is not the number compared above.
    record.insert(QStringLiteral("CRC"), crcText(content));
    return QString();
}

QString FirmwareFile::defineByText(QVariantMap &record, const QByteArray &content)
{
    // Tagged content has no stored checksum to compare with, so the value is only recorded for
    // display.
    record.insert(QStringLiteral("CRC"), crcText(content));
    const QString missing = QCoreApplication::translate("OTAWindow", "File does not have information '%1'!");

    // A tag too near the end to hold its value counts as missing.
    const int board = content.indexOf(kBoardTag);
    // Two value bytes are needed, so the content must reach at least 12 bytes past the start of
    // the tag. The first occurrence counts; a later one is not tried.
    if (board < 0 || board + kTagValueOffset + 2 > content.size())
        return missing.arg(QString::fromLatin1(kBoardTag));
    record.insert(QStringLiteral("HwVer"), int(qint8(byteAt(content, board + kTagValueOffset))));
    record.insert(QStringLiteral("HwRev"), int(qint8(byteAt(content, board + kTagValueOffset + 1))));

    const int firmware = content.indexOf(kFirmwareTag);
    // The value is four bytes long here, which makes it 14 bytes from the start of the tag.
    if (firmware < 0 || firmware + kTagValueOffset + 4 > content.size())
        return missing.arg(QString::fromLatin1(kFirmwareTag));
    record.insert(QStringLiteral("GIT"), quint32_hex(be32At(content, firmware + kTagValueOffset)));

    const int version = content.indexOf(kVersionTag);
    // Only the start of the value has to be within the content, so a tag whose value would begin
    // exactly at the end passes and gives an empty version.
    if (version < 0 || version + kVersionTagValueOffset > content.size())
        return missing.arg(QString::fromLatin1(kVersionTag));
    record.insert(QStringLiteral("Version"),
                  zeroEndedText(content, version + kVersionTagValueOffset, content.size()));
    return QString();
}

QStringList FirmwareFile::existingRecentFiles() const
{
    // Missing files are left out of the answer only. m_recentFiles keeps them, so a path on a
    // detached drive is offered again once the drive is back.
    QStringList existing;
    for (const QString &path : m_recentFiles) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    return existing;
}

void FirmwareFile::readRecentFiles()
{
    // Replaces the list in memory, so paths that take() added since the last writeRecentFiles()
    // are lost from it unless they were stored.
    m_recentFiles = SharedRecord::texts(m_storedRecentFiles.load());
}

void FirmwareFile::writeRecentFiles()
{
    // take() changes only the list in memory; the change reaches the settings here.
    m_storedRecentFiles.save(QJsonArray::fromStringList(m_recentFiles), SharedRecord::KeepMine);
}

QString FirmwareFile::boardText(const QVariantMap &record, const QString &separator)
{
    // Blank parts are skipped, so the separator appears only between two real texts: "12AB" and
    // "Main" with a space give "12AB Main", "Main" alone stays "Main", and neither gives a dash.
    QStringList parts;
    for (const char *key : {"CBID", "BoardName"}) {
        const QString part = record.value(QLatin1String(key)).toString().trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(separator);
}

QString FirmwareFile::panelText() const
{
    if (!isLoaded())
        return QStringLiteral("-");
    const QVariantMap &r = m_record;
    auto text = [&r](const char *key) { return r.value(QLatin1String(key)).toString(); };
    if (r.value(QStringLiteral("FileType")).toInt() != 0) {
        // defineByFIS() sets either CBID or the HwVer and HwRev pair, and defineByText() sets the
        // pair, so an empty CBID means that the pair is there to show.
        const QString hardware = !text("CBID").isEmpty()
            ? QCoreApplication::translate("OTAWindow", "CBID: %1").arg(text("CBID"))
            : QCoreApplication::translate("OTAWindow", "HW: %1.%2").arg(text("HwVer"), text("HwRev"));
        return QStringLiteral("%1 (%2, Ver: %3, Size: %4, GIT: %5, CRC: %6)")
            .arg(text("FileName"), hardware, text("Version"))
            .arg(r.value(QStringLiteral("Content")).toByteArray().size())
            .arg(text("GIT"), text("CRC"));
    }
    const QString board = boardText(r, QStringLiteral(" "));
    return QStringLiteral("%1 (CBID: %2, Version: %3, Components: %4)")
        .arg(text("FileName"), board, text("Version"))
        .arg(r.value(QStringLiteral("Components")).toList().size());
}

QString FirmwareFile::panelToolTip() const
{
    if (!isLoaded())
        return QString();
    const QVariantMap &r = m_record;
    auto text = [&r](const char *key) { return r.value(QLatin1String(key)).toString(); };
    if (r.value(QStringLiteral("FileType")).toInt() != 0)
        return text("Path");
    QString tip = QStringLiteral("<p>") + text("Path") + QStringLiteral("</p><hr/><table><tr><td>") + QCoreApplication::translate("OTAWindow", "Board")
        + QStringLiteral(":</td><td>")
        + boardText(r, QStringLiteral(" - "))
        + QStringLiteral("</td></tr><tr><td>") + QCoreApplication::translate("OTAWindow", "Package") + QStringLiteral(":</td><td>") + text("Version")
        + QStringLiteral("</td></tr></table>") + QStringLiteral("<p><span style=\"text-decoration: underline;\">")
        + QCoreApplication::translate("OTAWindow", "Components:") + QStringLiteral("</span></p>");
    for (const QVariant &item : r.value(QStringLiteral("Components")).toList()) {
        const QVariantMap component = item.toMap();
        tip += QStringLiteral("<p><span style=\"padding-left: 4em;\">")
            + component.value(QStringLiteral("FirmwareName")).toString() + QStringLiteral("<br/>&emsp;&emsp;File: ")
            + component.value(QStringLiteral("FileName")).toString() + QStringLiteral("</span></p>");
    }
    return tip;
}

QString FirmwareFile::detailsText() const
{
    if (!isLoaded())
        return QString();
    // The value is escaped here, so callers pass plain text and must not escape it first. The
    // label goes in unchanged, which is why it should be fixed text and not file data.
    auto row = [](const QString &label, const QString &value) {
        return QStringLiteral("<tr><td>") + label + QStringLiteral(":</td><td>") + value.toHtmlEscaped()
            + QStringLiteral("</td></tr>");
    };
    // The hardware, version, size and checks of one image: the file's or a component's.
    auto imageRows = [&row](const QVariantMap &image) {
        // A single image's record and a component's map get these keys from the same
        // defineCompanentInfo(), so one helper serves both.
        auto text = [&image](const char *key) { return image.value(QLatin1String(key)).toString(); };
        const QString hardware = !text("CBID").isEmpty()
            ? QCoreApplication::translate("OTAWindow", "CBID: %1").arg(text("CBID"))
            : QCoreApplication::translate("OTAWindow", "HW: %1.%2").arg(text("HwVer"), text("HwRev"));
        return row(QCoreApplication::translate("OTAWindow", "Hardware"), hardware)
            + row(QCoreApplication::translate("OTAWindow", "Version"), text("Version"))
            + row(QCoreApplication::translate("OTAWindow", "Size"),
                  QCoreApplication::translate("OTAWindow", "%1 bytes").arg(image.value(QStringLiteral("Content")).toByteArray().size()))
            + row(QStringLiteral("GIT"), text("GIT")) + row(QStringLiteral("CRC"), text("CRC"));
    };
    const QVariantMap &r = m_record;
    auto text = [&r](const char *key) { return r.value(QLatin1String(key)).toString(); };
    QString details = QStringLiteral("<p>") + text("Path").toHtmlEscaped() + QStringLiteral("</p><hr/><table>");
    // The table opened above is closed by whichever branch is taken: here after the image rows, or
    // below after the two package rows, before each component opens a table of its own.
    if (r.value(QStringLiteral("FileType")).toInt() != 0)
        return details + row(QCoreApplication::translate("OTAWindow", "File"), text("FileName")) + imageRows(r)
            + QStringLiteral("</table>");
    details += row(QCoreApplication::translate("OTAWindow", "Board"), boardText(r, QStringLiteral(" ")))
        + row(QCoreApplication::translate("OTAWindow", "Package"), text("Version")) + QStringLiteral("</table>");
    for (const QVariant &item : r.value(QStringLiteral("Components")).toList()) {
        const QVariantMap component = item.toMap();
        details += QStringLiteral("<p><b>") + component.value(QStringLiteral("FirmwareName")).toString().toHtmlEscaped()
            + QStringLiteral("</b></p><table>")
            + row(QCoreApplication::translate("OTAWindow", "File"), component.value(QStringLiteral("FileName")).toString())
            + imageRows(component) + QStringLiteral("</table>");
    }
    return details;
}
