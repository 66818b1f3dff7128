#pragma once

#include "simserver/simstate.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class SimNodes;
class SimStream;

// The nodes' side of a firmware download over the air, for every node of every project.
// Writing "ota_fw" {"git", "crc", "size", "addr"} to a node points it at an image: its
// "ota_s" becomes {"crc", "git", "p_r" (pages it holds of that image), "p_t" (size / page
// size, rounded up)} and is reported on "param_p". Then, by "addr":
// - "0000", the gateway: the node asks on "ota" {"type": "ota_page_req", "mac", "plist":
//   {"page_sz", "page_n", "git", "crc"}} for its first missing page; a generic command 16
//   for it with that GIT, CRC, page size and number and exactly a page of bytes counts the
//   page, is reported in "ota_s", and the next page is asked. A request left unanswered is
//   asked again after the repeat delay.
// - another node's MAC (16 or 12 digits): one page per position tick while that node's
//   "ota_s" holds the whole image.
// - "FFFF": passive, nothing happens. A "git" of "00000000" ends the download.
// Generic command 17 to a node that holds its whole image makes it run it: "hw_info"."fw"
// becomes the GIT and "fw_str" the image's version, or, for an image named a host image,
// "host_fw" gets {"git", "crc", "fw_str"}; its "ota_fw" becomes {"git": "00000000"} (no
// target any more). The version is read from the bytes the node received (a neighbour
// passes on the bytes it holds): the information block's version text, else the text after
// "@FwStr"; an image with neither leaves the version as it was.
// A silent node (SimNodes::setNodeSilent) asks for no pages.
class SimOtaFleet : public QObject
{
    Q_OBJECT
public:
    SimOtaFleet(SimState *state, SimStream *stream, SimNodes *nodes, QObject *parent = nullptr);

    void setPageSize(int bytes) { m_pageSize = qMax(1, bytes); }
    int pageSize() const { return m_pageSize; }
    void setRequestRepeatMs(int ms) { m_repeatMs = qMax(1, ms); }
    int requestRepeatMs() const { return m_repeatMs; }
    // Per node (any project): no pages are asked or taken while paused; each page request
    // waits the extra delay first.
    void setPagingPaused(const QString &mac, bool paused);
    void setExtraDelayMs(const QString &mac, int ms);
    // Per node: for this long after it is set to load from a neighbour, the node reports
    // 0 of 0 pages in "ota_s" and takes no page.
    void setNeighborStatusLagMs(const QString &mac, int ms);
    // Applying an image with this GIT adds it to "host_fw" rather than "hw_info"."fw".
    void setHostImage(const QString &git) { m_hostImages.insert(git.toUpper()); }
    // Every fleet setting back to its default and every download forgotten.
    void reset();

signals:
    // Node parameters changed; the server saves its data file.
    void stateChanged();

private:
    struct Download {
        QString projectUid;
        QString mac; // as stored
        QString git;
        QString crc;
        int size = 0;
        QString addr;
        int pendingPage = -1; // the page asked for and not yet received
        quint64 generation = 0;
        qint64 startedMs = 0;  // server clock
    };
    bool isLagging(const Download &download) const;

    QJsonValue onOtaFwWritten(SimState::Project &project, const QString &mac, const QJsonValue &kept,
                              QJsonObject &parameters);
    bool onFrame(SimState::Project &project, int command, const QByteArray &payloadHex, const QString &frameMac);
    void onTick();
    void askNextPage(const QString &key, quint64 generation);
    void countPage(const QString &key, int page, const QByteArray &bytes);
    QJsonObject otaStatus(const QString &key) const;
    int totalPages(const Download &download) const;
    // The pages a node holds of the download's image, by number.
    QMap<int, QByteArray> &heldPages(const QString &key, const Download &download);
    // The version text an image states, empty when it states none.
    static QString imageVersion(const QByteArray &image);
    int firstMissingPage(const QString &key);
    void storeAndReport(const QString &projectUid, const QString &mac, const QString &name, const QJsonValue &value);
    static QString liveKey(const QString &projectUid, const QString &mac);

    SimState *m_state;
    SimStream *m_stream;
    SimNodes *m_nodes;
    int m_pageSize = 256;
    int m_repeatMs = 3000;
    quint64 m_generation = 0;
    QHash<QString, Download> m_downloads;         // by liveKey
    QHash<QString, QMap<int, QByteArray>> m_held;  // by liveKey + image
    QSet<QString> m_paused;                        // upper-case MACs
    QHash<QString, int> m_extraDelayMs;            // by upper-case MAC
    QHash<QString, int> m_statusLagMs;             // by upper-case MAC
    QSet<QString> m_hostImages;
};
