/*
 * Builds a tree recursively from nested JSON objects and keeps the links between parent and child
 * in step during both construction and destruction.
 */
#include "views/propertynode.h"

#include <QJsonArray>

PropertyNode::PropertyNode(PropertyNode *parent, const QJsonObject &object)
    : m_parent(parent)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        m_descriptor.insert(it.key(), it.value().toVariant());
    if (parent)
        parent->m_children.append(this);
    const QJsonArray children = object.value(QStringLiteral("children")).toArray();
    for (const QJsonValue &child : children)
        new PropertyNode(this, child.toObject());
}

PropertyNode::~PropertyNode()
{
    if (m_parent)
        m_parent->m_children.removeOne(this);
    // A deleted child takes itself out of this list, which is what ends the loop.
    while (!m_children.isEmpty())
        delete m_children.last();
}

int PropertyNode::row() const
{
    return m_parent ? m_parent->m_children.indexOf(const_cast<PropertyNode *>(this)) : 0;
}
