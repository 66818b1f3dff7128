/*
 * Ties a MAC address to an object named by "win_uid" or "obj_uid". Reading settles older keys and
 * letter case, so that sending can rely on one form.
 */
#include "document/nodeassociation.h"

namespace {
const QString kMac = QStringLiteral("mac_address");
const QString kWinUid = QStringLiteral("win_uid");
const QString kObjUid = QStringLiteral("obj_uid");
// Older name of "obj_uid", still found in project files and server lists.
const QString kTrobUid = QStringLiteral("trob_uid");
} // namespace

NodeAssociation::NodeAssociation(IProperties *parent)
    : IProperties(parent)
{
}

NodeAssociation::~NodeAssociation() = default;

QString NodeAssociation::getTypeName() const
{
    return QStringLiteral("Association");
}

bool NodeAssociation::parse(const QJsonObject &object)
{
    if (!IProperties::parse(object))
        return false;
    // The older key overrides an "obj_uid" in the same object, and must be carried over before the
    // check below, which does not know it.
    if (IProperties::contains(kTrobUid))
        insert(kObjUid, value(kTrobUid));
    if (!IProperties::contains(kWinUid) && !IProperties::contains(kObjUid))
        return false;
    // A missing address is stored as an empty text.
    insert(kMac, value(kMac).toString().toUpper());
    return true;
}

QJsonObject NodeAssociation::collect(IConnector::SendType type) const
{
    if (type == IConnector::ProjectFile)
        return IProperties::collect(type);
    QJsonObject object;
    const QString winUid = value(kWinUid).toString();
    const QString objUid = value(kObjUid).toString();
    // Only one uid is sent, and "win_uid" wins when both are filled.
    if (!winUid.isEmpty())
        object.insert(kWinUid, winUid);
    else if (!objUid.isEmpty())
        object.insert(kObjUid, objUid);
    object.insert(kMac, value(kMac).toString());
    return object;
}
