#pragma once

#include <QString>

class Anchor;
class Document;
class TDOASettings;

// The vocabulary of the location service and the small computations several windows
// share: an anchor's synchronisation role (stored in its "sync_cfg" under "role"), the
// rate code "sfd" (the superframe period in milliseconds), the state of the service in a
// project and the choice of a free sync slot. Static only.
class LSB
{
public:
    enum eRole {
        Client = 0,
        Distributor = 1,
        Master = 2
    };

    enum eLsbState {
        NotAvailable = 0, // no document, a file project, or nothing configured or running
        On = 1,           // nodes run as master and every configured master runs
        Off = 2,          // masters are configured and none runs
        Partial = 3,      // some run while some configured masters do not
        Error = 4         // at least one mismatch, described in the message
    };

    LSB() = delete;

    static QString getDisplayRole(eRole role);
    static QString getShortDisplayRole(eRole role);
    static QString getDisplaySFD(int sfd);

    // The state of the document's service under its TDOA model's settings. Mismatches are
    // appended to message, one line each; running receives the nodes that run as master,
    // missing the configured masters that do not run. Either counter may be null.
    static eLsbState calcLsbState(Document *document, QString &message, int *running = nullptr,
                                  int *missing = nullptr);
    // The same against the given settings (the location-service window's edited ones).
    static eLsbState calcLsbState(Document *document, const TDOASettings &settings, QString &message,
                                  int *running = nullptr, int *missing = nullptr);

    // What one anchor adds to the state: whether its node runs as master, whether it is a
    // configured master that does not run, and its mismatch line (empty when none). Of the
    // settings only the version and the project-wide rate are read. A deleted anchor adds
    // nothing.
    struct AnchorState
    {
        bool running = false;
        bool missing = false;
        QString mismatch;
    };
    static AnchorState anchorState(const Anchor *anchor, const TDOASettings &settings);
    // The state of a server project from its counts.
    static eLsbState stateOf(int running, int missing, int mismatches);

    // The slot itself when it lies in 0..254; otherwise the lowest slot that no live anchor
    // of the current document uses, 0 when every slot is taken.
    static int findNewSlot(int slot);

    // Whether any live, active anchor of the current document reports a running superframe.
    static bool isStarted();

    // A slot value that means "no slot assigned".
    static constexpr int NoSlot = 255;
};
