#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace sync {

// An anchor's place in the sync tree: its master's node id and its beacon slot.
struct SyncSlot
{
    static constexpr quint32 kNoMaster = 65535;
    static constexpr quint32 kNoSlot = 255;

    SyncSlot() = default;
    SyncSlot(const QByteArray &uid, quint32 master, quint32 slot)
        : uid(uid)
        , master(master)
        , slot(slot)
    {
    }

    QByteArray uid;
    quint32 master = kNoMaster;
    quint32 slot = kNoSlot;
};

}
