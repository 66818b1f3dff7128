#pragma once

#include "common/sharedrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>

// The firmware file loaded for an over-the-air update, read into the record every firmware
// step consults, with the list of recently loaded files. Three kinds of file are read:
//
// - a package: a zip archive whose path ends in ".fw" (any case) holding the JSON member
//   "DESCRIPTOR" and one image per component;
// - an image whose last 80 bytes hold the 72-byte information block that starts with "FIS";
// - a tagged image, whose values follow "@BoardVer", "@Firmware" and "@FwStr".
//
// Record keys: "FileType" (0 package, 1 module image, 2 host image), "Path", "FileName",
// "Size", "Content" (images), "CBID", "BoardName" (packages), "Version", "Components"
// (packages, sorted by "SN"), "FirmwareType", "ChipID", "HwVer", "HwRev", "GIT" and "CRC"
// (8 upper-case hex digits). A key the file does not supply is absent. The record is empty
// when no file is loaded; a failed load leaves it as it was.
//
// Nothing here touches a widget: warnings go to the handler given (title, text). Reading and
// checking a file (read()) touches nothing of the object either, so that it runs on a thread
// of its own while the window answers; take() then hands its outcome to the object.
class FirmwareFile
{
public:
    using WarningHandler = std::function<void(const QString &title, const QString &text)>;

    // The largest firmware file, and package member that is inflated; a member that states
    // or inflates to more fails the load. A radio's firmware is well under a megabyte, and a
    // file is read and checked whole where the user waits for it: far more is another kind
    // of file, refused by its size before it is read.
    static constexpr qint64 kMaxPackageMemberBytes = 16LL * 1024 * 1024;
    // The most a package's components inflate to in all: a descriptor may name one member
    // for many components, and a package of a few megabytes may hold members that inflate
    // a thousandfold.
    static constexpr qint64 kMaxPackageBytes = 4 * kMaxPackageMemberBytes;
    // Paths kept when the recent list is written.
    static constexpr int kMaxRecentFiles = 15;

    explicit FirmwareFile(WarningHandler warn = {});

    const QVariantMap &record() const { return m_record; }
    bool isLoaded() const { return !m_record.isEmpty(); }
    void clear() { m_record.clear(); }

    // A read on another thread: the reader counts its steps (the bytes of an image, the
    // members of a package) and looks at stop before each.
    struct ReadControl {
        std::atomic<bool> stop{false};
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0}; // 0 until known
        // Called on the reading thread after each step.
        std::function<void()> afterStep;
        // From 0 to 1; below 0 while the number of steps is not known.
        double progress() const;
    };
    // What a read found: the file's record, or the warning saying why the file cannot be
    // used, or that it was stopped (nothing to say).
    struct Reading {
        QVariantMap record;
        QString warningTitle;
        QString warningText;
        bool stopped = false;
    };
    // Reads and checks the file, from any thread.
    static Reading read(const QString &path, ReadControl *control = nullptr);
    // Takes a read's outcome: a file read becomes the record and goes first in the recent
    // list. A file that cannot be used is warned about and leaves the recent list, the
    // record staying as it was; a stopped read changes nothing. False unless read.
    bool take(const QString &path, Reading reading);
    // read() and take() on the calling thread.
    bool loadFile(const QString &path);

    // Reads the image held in the record's "Content" into its image keys ("GIT", "CRC",
    // "Version", ...) and sets "FileType". The error text, empty on success.
    static QString defineCompanentInfo(QVariantMap &record);
    // One image's information block at marker, or its tags; the error text, empty on success.
    static QString defineByFIS(QVariantMap &record, const QByteArray &content, int marker);
    static QString defineByText(QVariantMap &record, const QByteArray &content);

    // Recently loaded paths, newest first.
    QStringList recentFiles() const { return m_recentFiles; }
    void setRecentFiles(const QStringList &paths) { m_recentFiles = paths; }
    // Those of the recent paths whose file exists, for the file menu.
    QStringList existingRecentFiles() const;
    // The list in the settings group "OTAWindow", key "files"; written cut to its first 15.
    // Every running copy of the program shares it: a write adds the paths this copy loaded
    // and drops those it found gone since it read the list, to the list as stored then.
    void readRecentFiles();
    void writeRecentFiles();

    // The file panel: its label text ("-" with nothing loaded) and tool tip (empty with
    // nothing loaded, the path for an image, a rich-text summary for a package).
    QString panelText() const;
    QString panelToolTip() const;
    // A package record's board: its id and its name joined by the separator, whichever it
    // gives, or "-" when it gives neither.
    static QString boardText(const QVariantMap &record, const QString &separator);
    // Everything the record tells of the file, as rich text: its path, and for an image its
    // hardware, version, size, GIT and CRC, for a package its board and version and those of
    // each component. Empty with nothing loaded.
    QString detailsText() const;

private:
    // False, with the warning in reading, for an empty file and for one above the size cap.
    static bool hasFirmwareSize(const QString &path, Reading &reading);
    static bool readPackage(const QString &path, Reading &reading, ReadControl *control);
    static bool readImage(const QString &path, Reading &reading, ReadControl *control);
    void warn(const QString &title, const QString &text) const;

    WarningHandler m_warn;
    QVariantMap m_record;
    QStringList m_recentFiles;
    SharedRecord m_storedRecentFiles;
};
