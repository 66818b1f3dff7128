#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

class Document;

// A generated project the size of a large installation, in its project-file form: every
// JSON member and every floor-plan image, reproducible from the sizes alone. It can be
// written as a project file and opened into a document through the load job, so that
// benchmarks of the file and server transfers start from the same data.
//
// Layout: the sites split the areas between them, each area has one floor plan and an
// equal share of the anchors, zones and schedules; every anchor has its own WIN node and
// every trackable its own tag node, both associated; each schedule links anchors of one
// area in a ring; the IT diagram, when asked for, pairs a switch with a cable to an anchor
// of the switch's area. Identifiers and MAC addresses are fixed (see anchorUid, nodeMac), so a
// caller can refer to the items without reading the file.
class LargeProject
{
public:
    struct Size {
        int sites = 2;
        int areas = 20; // one floor plan each
        int anchors = 5000;
        int nodes = 10000; // the first `anchors` are WIN nodes of the anchors, the next `trackables` tags
        int trackables = 5000;
        int zones = 500;
        int zoneVertices = 100;
        int schedules = 20;
        int connectorsPerSchedule = 500;
        // Pairs of a switch and a cable from it to an anchor, in the areas in turn.
        int itDiagramItems = 0;
        int imageBytes = 2 * 1024 * 1024;
    };

    explicit LargeProject(const Size &size);
    LargeProject();

    const Size &size() const { return m_size; }

    // Members in the order the save job writes them, "project_info.json" last.
    const QList<QPair<QString, QJsonDocument>> &members() const { return m_members; }
    // Image entries: archive path and bytes (incompressible, like a real PNG).
    const QList<QPair<QString, QByteArray>> &images() const { return m_images; }
    // Total bytes of the members' JSON text plus the images.
    qint64 contentBytes() const;

    // Writes the project file (members as indented JSON, images after the areas as the save
    // job places them); false when the archive cannot be written.
    bool writeFile(const QString &path) const;

    // Opens a project file into a fresh document through the load job, waiting for it
    // without blocking the calling (GUI) thread. False, with the reason, when the load
    // fails or reports an error.
    static bool load(Document *document, const QString &path, QString *error = nullptr);

    static QString siteUid(int index);
    static QString areaUid(int index);
    static QString anchorUid(int index);
    static QString trackableUid(int index);
    static QString nodeMac(int index);

private:
    void generate();

    Size m_size;
    QList<QPair<QString, QJsonDocument>> m_members;
    QList<QPair<QString, QByteArray>> m_images;
};
