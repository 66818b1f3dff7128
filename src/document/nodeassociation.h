#pragma once

#include "document/iproperties.h"

// The JSON record of one association between a radio node and the anchor or trackable
// that carries it: "mac_address" plus "win_uid" (anchor) or "obj_uid" (trackable). The
// association itself is the parent link between the items; these records only carry it
// through project files and server lists.
class NodeAssociation : public IProperties
{
public:
    explicit NodeAssociation(IProperties *parent = nullptr);
    ~NodeAssociation() override;

    QString getTypeName() const override;
    // False for a record that names neither an anchor nor a trackable; readers drop it.
    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;
};
