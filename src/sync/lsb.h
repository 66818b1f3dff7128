#pragma once

// The location service's view of an anchor: the synchronisation roles that the
// TDOA settings assign through their device lists and that each anchor carries in
// its "sync_cfg" under "role".
class LSB
{
public:
    enum eRole {
        Client = 0,
        Distributor = 1,
        Master = 2
    };
};
