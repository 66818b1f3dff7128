#pragma once

#include "document/iproperties.h"

// The live parameters that a radio node reports about itself, keyed by parameter name.
// Values are stored either as the unconverted QJsonValue (as the node-object, stream and
// project-file readers store them) or as an already converted variant; every reading here
// accepts both forms alike.
class NodeParameters : public IProperties
{
public:
    explicit NodeParameters(IProperties *parent = nullptr);
    NodeParameters(const NodeParameters &other) = default;
    NodeParameters &operator=(const NodeParameters &other) = default;
    ~NodeParameters() override;

    using IProperties::toVariant;

    // "nwk_cfg"."router"; false when either is absent.
    bool isRouter() const;
    // 0 no superframe, 1 follows the superframe of another node, 2 master of its superframe.
    // shortAddress is the node's own short address (four upper-case hex digits).
    int superFrame(const QString &shortAddress) const;
    static int superFrame(const QString &shortAddress, const QHash<QString, QVariant> &sf);
    // "bat"."pr" as the node reports it (percent); invalid when not available.
    QVariant batPercent() const;
    // "fw_str", the firmware version text in the node's own form.
    QString swVersion() const;
    // "hw_info" as "ver.rev", e.g. "4.3"; empty without "hw_info".
    QString hwVersion() const;
    // Display value of one parameter for the parameter table: bool, double, compact JSON
    // bytes for arrays and objects, the translated "null", or text; invalid when absent.
    QVariant toVariant(const QString &key) const;

    // The stored variant seen as a JSON value, whichever form it was stored in.
    static QJsonValue jsonValue(const QVariant &value);
    // The stored variant read as a key/value record; empty when it holds no object.
    static QVariantHash toHash(const QVariant &value);
};
