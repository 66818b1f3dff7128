#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Anchor;
class Document;
class IAutoScheduleModule;
class Location;
class NodesModel;
class PlaceModel;
class SubLocation;
class TDOAModel;
class TDOASchedule;
class TDOAScheduleItem;

// A current document for automatic-scheduling tests: anchors at plan positions, sites and
// areas, schedules in the TDOA model (TDOA version 2). The document stops being current and
// is destroyed with the fixture.
class AutoScheduleFixture
{
public:
    AutoScheduleFixture();
    ~AutoScheduleFixture();
    AutoScheduleFixture(const AutoScheduleFixture &) = delete;
    AutoScheduleFixture &operator=(const AutoScheduleFixture &) = delete;

    Document *document() const { return m_document; }
    NodesModel *nodes() const;
    PlaceModel *places() const;
    TDOAModel *tdoa() const;

    // An anchor with the uid at (x, y) millimetres in the area (none when empty).
    Anchor *addAnchor(const QString &uid, double xMm, double yMm, const QString &areaUid = QString());
    // Anchors without area from a layout "A 0 0; B 50000 0": uid, x and y millimetres each.
    void addAnchors(const QString &layout);
    Location *addSite(const QString &name);
    SubLocation *addArea(Location *site, const QString &name);
    // A schedule inserted into the TDOA model, selected when select is true.
    TDOASchedule *addSchedule(const QString &name, bool select = true);
    // src -> dst with the dimension and slot text ("0A"; none when null).
    TDOAScheduleItem *connect(TDOASchedule *schedule, const QString &src, const QString &dst, int dimension,
                              const QString &slot = QStringLiteral("0A"));

private:
    Document *m_document;
};

// Records a module's signals on the GUI thread, where the dialog receives them (queued from
// the module's thread): "Started 100", "Label", "Topic <text>", "Step <n>", "Finished",
// "Number <n>". Labels are kept apart in labels; steps also in steps.
class ModuleRecorder : public QObject
{
public:
    explicit ModuleRecorder(IAutoScheduleModule *module);
    // Runs the module once and returns when its run and every signal it sent are in.
    void runOnce();
    // The events without the steps.
    QStringList withoutSteps() const;

    IAutoScheduleModule *module;
    QStringList events;
    QStringList labels;
    QList<int> steps;
};
