#pragma once

#include <QString>

// Names the kind of board a radio node reports in the "cbid" member of its "hw_info"
// parameter, from the device-type table "cbids.json" in the working folder: a root object
// whose "groups" array holds objects with a "name" and a "devices" array of objects with a
// "cbid". A device is shown by the name of the (last) group that lists its identifier.
//
// The table is read at the first lookup that needs it and tried again at every later one
// while it yields no identifier (a missing, empty or broken file); once read it is kept for
// the rest of the process. GUI thread only.
class DeviceType
{
public:
    // "<group name> (<ID>)" with the identifier trimmed, inner blanks simplified and upper
    // case; "Unknown (<ID>)" for an identifier the table does not list; "Not Available" for
    // an empty identifier and "Not Available (FFFF)" for FFFF.
    static QString GetDeviceTypeDescription(const QString &cbid);
    // Test seam: forgets the table read, so that the next lookup reads the file again.
    static void forgetTableForTests();
};
