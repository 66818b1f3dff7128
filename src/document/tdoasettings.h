#pragma once

#include "document/iproperties.h"
#include "sync/lsb.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

class Anchor;
class DataNode;

// The project's TDOA and location-service settings: the schedule format version
// ("tdoa_version"), the location-service configuration version ("lsb_version"), the
// service rate, the active schedule, the configured-state and autostart flags, and the
// device lists naming the synchronisation masters and distributors.
//
// Configuration version 1 lists the masters by node MAC in "autostart_devices" and has
// one rate ("sfd", superframe period in ms) for the project; version 2 lists masters and
// distributors by anchor uid in "masters" and "distributors", each master with its own
// rate. The whole state is the property bag; copies are independent records.
class TDOASettings : public IProperties
{
public:
    TDOASettings();

    QString getTypeName() const override;
    // Reads the file form, a server answer (wrapped in "tdoa_settings" or "values") or a
    // flat object; never fails. The bag always holds both versions afterwards.
    bool parse(const QJsonObject &object) override;
    // The same {"values": {...}, "tdoa_version", "lsb_version"} object for every send type.
    QJsonObject collect(IConnector::SendType type) const override;

    int getLSBVersion() const;
    int getTDOAVersion() const;

    // Accessors gated by the configuration version: outside the versions that use a key
    // the getters give its default and the setters do nothing.
    int getSFD() const;
    void setSFD(int sfd);
    QString getActiveScheduleUID() const;
    void setActiveScheduleUID(const QString &uid);
    void delActiveScheduleUID();
    bool getAutoStart() const;
    void setAutoStart(bool on);
    bool getConfiguredState() const;
    void setConfiguredState(bool on);
    QList<QVariant> getMastersVariant() const;
    QList<QVariant> getDistributorsVariant() const;

    // Whether both records configure the location service alike.
    bool isEqual(const TDOASettings &other) const;
    // Device lists compare as sets of entries: same length, every entry of a found in b.
    bool isEqual(const QList<QVariant> &a, const QList<QVariant> &b) const;
    // Whether going from other to this record needs a restart of the location service.
    bool haveToRestart(const TDOASettings &other) const;

    // Device lists to the anchors' "sync_cfg" and back, by configuration version. These
    // write the bags directly: no change flags, no notifications.
    void anchorsFromDevices(const QList<Anchor *> &anchors);
    void anchorsFromAutoStartDevices(const QList<Anchor *> &anchors);
    void anchorsFromMasterDistributors(const QList<Anchor *> &anchors);
    void anchorsToDevices(const QList<Anchor *> &anchors);
    void anchorsToAutoStartDevices(const QList<Anchor *> &anchors);
    void anchorsToMasterDistributors(const QList<Anchor *> &anchors);
    // Anchor uid to the "sync_cfg" that the lists give the anchor.
    QHash<QString, QVariant> createMasters() const;
    QHash<QString, QVariant> createDistributors() const;
    void setDevicesToAnchors(const QHash<QString, QVariant> &devices, const QList<Anchor *> &anchors);

    // Roles according to the device lists.
    LSB::eRole getRole(const Anchor *anchor) const;
    LSB::eRole getRole(const DataNode *node) const;

    // The first entry whose value under key, as text, equals value; empty when none.
    QVariantMap findItem(const QList<QVariant> &list, const QString &key, const QString &value) const;
    QList<Anchor *> findMasters(const QList<Anchor *> &anchors) const;
    QList<Anchor *> findDistributors(const QList<Anchor *> &anchors) const;
    // These three skip anchors flagged deleted.
    QList<Anchor *> findAnchorsByRole(const QList<Anchor *> &anchors, LSB::eRole role) const;
    QList<Anchor *> findAnchorsByMac(const QList<Anchor *> &anchors, const QSet<QString> &macs) const;
    Anchor *findAnchorByUID(const QList<Anchor *> &anchors, const QString &uid) const;
    QSet<QString> getAutoStartDeviceMacs() const;
    QSet<QString> getMasterMacs(const QList<Anchor *> &anchors) const;

    // Checks of the lists against the anchors; they return messages and change nothing.
    QStringList checkAutoStartDevices(const QList<Anchor *> &anchors) const;
    QStringList checkMasters(const QList<Anchor *> &anchors) const;
    QStringList checkDistributors(const QList<Anchor *> &anchors) const;
    QStringList checkBusyAnchors(const QList<Anchor *> &anchors, const QList<QVariant> &list,
                                 const QString &key, const QString &listName) const;
    // Removes anchors listed twice as master, twice as distributor, or as both (the
    // master entry wins), with one message per anchor found.
    QStringList fixCrossLinks(const QList<Anchor *> &anchors);
    // Takes an anchor that is gone out of the device lists: its master or distributor entry
    // (by uid) and its autostart entry (by its node's MAC, when it has one); a distributor
    // whose master it was keeps its entry without a master. True when a list changed.
    bool dropAnchor(const QString &uid, const QString &mac);

private:
    QList<QVariant> listValue(const QString &key) const;
};
