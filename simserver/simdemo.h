#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class SimServer;

// The demo project a newcomer finds on a fresh simulated server: a company with an
// installer and a company administrator, one warehouse project with its site, two
// areas with drawn floor plans, twenty anchors on their radio nodes, ten tags moving
// about, a TDOA schedule and the location-service settings.
class SimDemo
{
public:
    static constexpr const char *AdminEmail = "admin@kelstane.example";
    static constexpr const char *InstallerEmail = "installer@kelstane.example";
    static constexpr const char *Password = "demo";
    static constexpr const char *ProjectName = "Harbour depot";

    // Seeds the data (unless a project of that name exists) and starts the tags.
    // Returns the demo project's uid.
    static QString seed(SimServer &server);
    // Starts the tags of an already seeded demo project (after loading a data file).
    static void startTags(SimServer &server, const QString &projectUid);

    // A floor-plan drawing of width x height pixels, PNG encoded.
    static QByteArray drawFloorPlan(int width, int height, const QString &title, int variant);

    // The firmware the demo's anchors can be updated to: their radios (hardware 3.1, on
    // external power) run FirmwareFrom and take FirmwareTo. Written into folder as a single
    // image and as a package holding it; returns the two paths, or nothing (and the reason
    // in error) when the folder cannot be written.
    static constexpr const char *FirmwareFrom = "5.7.2";
    static constexpr const char *FirmwareTo = "5.8.0";
    static QStringList writeFirmware(const QString &folder, QString *error = nullptr);
};
