/*
 * Builds an anchor, a node parented to it when asked for, and a marker over the map and that
 * anchor, then makes the document current. The setters change the TDOA model, the anchor or the
 * node directly, and none of them refreshes the marker.
 */
#include "support/anchormarker.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/documentsmanager.h"
#include "document/nodeparameters.h"
#include "document/tdoamodel.h"
#include "graphics/graphicsanchoritem.h"
#include "support/nodeitemfactory.h"

AnchorMarker::AnchorMarker(bool withNode, const QString &type)
    : anchor(NodeItemFactory::anchor("A1", "a1", "area-hall"))
{
    anchor->setType(type);
    if (withNode) {
        node.reset(NodeItemFactory::node("n1", "00AA000000000001", 26));
        node->setParent(anchor.get());
    }
    item = std::make_unique<GraphicsAnchorItem>(&map, anchor.get());
    document.setLoadFromServer();
    DocumentsManager::Instance()->setCurrentDocument(&document);
}

AnchorMarker::~AnchorMarker()
{
    DocumentsManager::Instance()->setCurrentDocument(nullptr);
    // The marker goes first because it was built on the map and the anchor, then the node, whose
    // parent is the anchor.
    item.reset();
    node.reset();
}

void AnchorMarker::setLsbVersion(int version)
{
    document.getTDOAModel()->setLSBVersion(version);
}

void AnchorMarker::setRole(int role, int slot)
{
    anchor->setSyncConfig(QVariantHash{{"role", role}, {"slot", slot}});
}

void AnchorMarker::setParameter(const QString &key, const QVariant &value)
{
    // Needs a fixture built with withNode true; node is null otherwise.
    node->getParameters()->insert(key, value);
}
