#pragma once

#include "document/enotify.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

class Anchor;
class Document;
class IProperties;
class PlaceModel;

// What the tables that list anchors show alike: the columns naming an anchor (its name, the
// MAC of its radio node, its type, whether the node is a router, its area) with their
// headers, and the anchor's values in them but for the type, which each table words its own
// way. Area names are looked up in the document once per area until forgetAreaNames or a
// change of the places of the document the model follows (followAreasOf): a renamed, moved
// or removed area then shows its current name, or none, at once. An area not found is looked
// up again. A model names the columns it has of these; the headers of its other columns are
// its own.
class AnchorTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum AnchorColumn { AnchorName, AnchorMac, AnchorType, AnchorRouter, AnchorArea };

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // columns: the model's section of each anchor column it shows.
    AnchorTableModel(QObject *parent, const QMap<AnchorColumn, int> &columns);

    // The header text of one of the model's own sections; by default the section number.
    virtual QVariant ownHeader(int section) const;
    // Which anchor column the section is, or -1.
    int anchorColumnAt(int section) const { return m_anchorColumns.value(section, -1); }
    // The anchor's value in an anchor column other than the type; invalid for the type.
    QVariant anchorValue(int column, const Anchor *anchor) const;
    void forgetAreaNames() { m_areaNames.clear(); }
    // The document whose areas are named; by default the current one.
    virtual Document *areaDocument() const;
    // Repaints the Area column whenever a place of the document is added, changed or taken
    // out; null follows none.
    void followAreasOf(Document *document);

private:
    QVariant areaName(const Anchor *anchor) const;
    void onPlaceEvent(eNotify code, IProperties *item);

    QHash<int, int> m_anchorColumns;
    mutable QHash<QString, QVariant> m_areaNames;
    QPointer<PlaceModel> m_followedPlaces;
};
