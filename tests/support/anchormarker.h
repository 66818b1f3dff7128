#pragma once

#include "document/document.h"
#include "graphics/graphicsscenemap.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class Anchor;
class DataNode;
class GraphicsAnchorItem;

// An anchor "A1" (uid "a1", area "area-hall") of a server project, its radio node (MAC
// 00AA000000000001, node id 26, short address "001A") when asked for, and its marker, not
// on any scene. The project is current while the fixture lives.
struct AnchorMarker
{
    Document document;
    GraphicsSceneMap map;
    std::unique_ptr<Anchor> anchor;
    std::unique_ptr<DataNode> node;
    std::unique_ptr<GraphicsAnchorItem> item;

    explicit AnchorMarker(bool withNode = true, const QString &type = QStringLiteral("ANCHOR"));
    ~AnchorMarker();

    void setLsbVersion(int version);
    void setRole(int role, int slot);
    // One parameter the node reports.
    void setParameter(const QString &key, const QVariant &value);
};
