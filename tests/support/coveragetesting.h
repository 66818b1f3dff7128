#pragma once

#include "document/coveragelayer.h"
#include "document/coveragemodel.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QStringList>

// A layer that counts its own destruction, so tests can see which layers a model frees.
class TrackedLayer : public CoverageLayer
{
public:
    explicit TrackedLayer(int *destroyed = nullptr) : m_destroyed(destroyed) {}
    ~TrackedLayer() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

private:
    int *m_destroyed;
};

// One NotifyCoverageEvent as a view receives it.
struct CoverageEvent
{
    QObject *sender;
    int code;
    CoverageLayer *layer;
    bool operator==(const CoverageEvent &o) const
    {
        return sender == o.sender && code == o.code && layer == o.layer;
    }
};

// Records the model's notifications in order.
class CoverageEventLog : public QObject
{
public:
    explicit CoverageEventLog(CoverageModel *model);
    QList<CoverageEvent> events;
    QStringList entities;
    QList<int> codes() const;
    void clear();
};

// A layer of the given type and vertices in an area (uid empty: the model gives one).
CoverageLayer *makeCoverageLayer(const QString &type, const QList<QPoint> &points,
                                 const QString &areaUid = QStringLiteral("A"), bool exclusion = false);
// An axis-aligned square from (x, y) with the given side, counter-clockwise.
QList<QPoint> squareAt(int x, int y, int side);

// Layers in every state of drawing, inserted into the model in the area: their uids say
// whether a project file or an auto-save keeps them ("kept-...") or leaves them out
// ("started-...": shapes being drawn that have nothing fixed yet).
void insertLayersInEveryDrawingState(CoverageModel *model, const QString &areaUid);
// The uids of a written member's layers, sorted.
QStringList layerUids(const QJsonArray &layers);
