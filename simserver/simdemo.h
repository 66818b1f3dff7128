#pragma once

#include <QByteArray>
#include <QString>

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
};
