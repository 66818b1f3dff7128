#pragma once

#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"

#include <QList>
#include <QObject>

// A device of the given type at a position of area "A".
ITDiagramItem *makeDevice(const QString &type, const QString &uid, int x = 0, int y = 0, int z = 0,
                          const QString &name = QString());
// A cable of area "A" between two link points with the given bends.
ITDiagramItem *makeCable(const QString &uid, const ITDiagram::LinkPoint &from, const ITDiagram::LinkPoint &to,
                         const QList<ITDiagram::Position> &vertices = {});

// One NotifyITDiagramEvent as a view receives it.
struct DiagramEvent
{
    QObject *sender;
    int code;
    ITDiagramItem *item;
    bool operator==(const DiagramEvent &o) const
    {
        return sender == o.sender && code == o.code && item == o.item;
    }
};

class DiagramEventLog : public QObject
{
public:
    explicit DiagramEventLog(ITDiagramModel *model);
    QList<DiagramEvent> events;
    QStringList entities;
    QList<int> codes() const;
};
