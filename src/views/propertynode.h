#pragma once

#include "document/iproperties.h"

#include <QJsonObject>
#include <QList>

// One row of the properties tree: the descriptor object of the item's property-editor
// document (its members as variants, "children" left in as a list) and the rows under it.
// A node owns its children; the root node stands for the document's top-level object.
class PropertyNode
{
public:
    // Appends the new node to parent's children when there is a parent, and builds the
    // nodes of the object's "children", in order.
    PropertyNode(PropertyNode *parent, const QJsonObject &object);
    // Leaves the parent's children, then deletes its own.
    ~PropertyNode();

    PropertyNode *parent() const { return m_parent; }
    const QList<PropertyNode *> &children() const { return m_children; }
    // The position among the parent's children; 0 for the root.
    int row() const;
    const IProperties &descriptor() const { return m_descriptor; }

private:
    Q_DISABLE_COPY(PropertyNode)

    PropertyNode *m_parent = nullptr;
    QList<PropertyNode *> m_children;
    IProperties m_descriptor;
};
