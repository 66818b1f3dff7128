#pragma once

#include "document/tdoasettings.h"
#include "network/apierror.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class Anchor;
class ApiParameters;
class ApiProject;
class DataNode;
class Document;
class QJsonDocument;
class QTimer;

// The commands of the location service on the radio nodes of one document: start the
// configured masters, stop every node that runs as master, send the anchors their sync
// slots, send or clear the TDOA schedule, read and write the location-service settings and
// ask the server for the nodes' saved reports.
//
// Nodes are reached only through parameter messages to the server's message queue, and
// whether a node obeyed shows when its new "sf" comes back on the stream. Start and stop
// therefore send, then wait in a local event loop (the GUI keeps running) that timers end:
// a check every 700 ms, a resend to the nodes that have not switched every 3 s, and a
// time-out (9 s for a start or a clear of the schedule, 15 s for a stop); the end of the
// server session ends the wait too, since the nodes can no longer be reached.
//
// The object works on the document it was built for (the current document when built with
// none). When that document is destroyed, a wait in progress ends at once with false and
// every later operation does nothing.
class LsbActions : public QObject
{
    Q_OBJECT
public:
    explicit LsbActions(Document *document = nullptr, QObject *parent = nullptr);
    ~LsbActions() override;

    Document *getDocument() const;

    TDOASettings getSettings() const;
    void setSettings(const TDOASettings &settings);
    // Makes the server's settings the object's, also after a failed read (then empty).
    ApiError readConfig();
    // Hands the object's settings to the document's TDOA model and writes them to the server.
    ApiError writeSettings();

    // Anchors the settings name as master.
    QList<Anchor *> getSettingsMasters() const;
    bool checkMasters();
    // True when every anchor of the list that has a radio node runs as master.
    bool checkMasters(const QList<Anchor *> &anchors);
    // The anchors of the list, in order, whose radio node does not run as master.
    QList<Anchor *> findNotMasters(const QList<Anchor *> &anchors) const;
    // The radio nodes of the document that run as master, in model order.
    QList<DataNode *> findMasters() const;
    // Whether the node's reported "sf" names the node itself as master at a non-zero rate.
    bool isNodeMaster(DataNode *node) const;

    bool startMasters();
    // Starts the anchors' nodes and waits; true when at the end every anchor of the list
    // that has a node runs as master.
    bool startMasters(const QList<Anchor *> &anchors);
    void sendMastersStart(const QList<Anchor *> &anchors);
    bool stopMasters();
    // Stops the nodes and waits; true when at the end no node of the document runs as master.
    bool stopMasters(const QList<DataNode *> &nodes);
    void sendMastersStop(const QList<DataNode *> &nodes);
    // Stops the wait's timers. They are freed later: this runs inside a timer's own signal.
    void killTimers();

    // "bcs" and "tdoas" of the start message.
    int getBeaconSlotsNumber() const;
    int getTdoaSlotsNumber() const;

    // Sends every anchor of the document its sync slot; the number of messages sent.
    int sendSyncSlots(bool force);
    // Sends the anchor's sync slot unless its node reports it already (or force is set);
    // true when a message went out.
    bool sendSyncSlots(Anchor *anchor, bool force);
    // Sends the settings' active schedule to all anchors.
    void sendSchedule();
    // The anchors the schedule commands write to, in list order: every live, active anchor
    // of the document on a radio node.
    QList<Anchor *> getScheduleAnchors() const;
    // Clears the TDOA schedule of all anchors and waits until their nodes report it cleared,
    // clearing again those that have not every 3 s, for at most 9 s. Returns the anchors
    // whose node did not report it, in list order; none when the project went meanwhile.
    QList<Anchor *> crearSchedule();
    // Asks the server for the saved "sf", "sync_slot" and "nwk_cfg" of the anchors' nodes,
    // at most 30 nodes a request; the values come back through the stream.
    void refreshAnchors();
    // Applies the "sf" values of a saved-parameters answer to the document's nodes.
    void updateAnchors(const QJsonDocument &answer);

    // Test seam: the start and stop timers run divisor times faster. A divisor that divides
    // every interval (700, 3000, 9000, 15000 ms), such as 5 or 10, keeps their proportions.
    static void setTimerDivisorForTests(int divisor);

signals:
    // Ends the wait of a start, a stop or a clear.
    void Quit();

private:
    // Runs the wait of a start, stop or clear. pending counts what has not switched yet and, when
    // asked, sends it the command again.
    void waitForNodes(const QString &operation, int timeOutMs, const std::function<int(bool resend)> &pending);
    void onDocumentDestroyed();
    QList<Anchor *> documentAnchors() const;
    bool isOrphaned() const;

    QPointer<Document> m_document;
    // Set when the object was built for a document, so that its loss is told apart from
    // an object that never had one.
    bool m_boundToDocument = false;
    ApiProject *m_project = nullptr;
    ApiParameters *m_parameters = nullptr;
    TDOASettings m_settings;
    QTimer *m_timeOutTimer = nullptr;
    QTimer *m_repeatTimer = nullptr;
    QTimer *m_checkTimer = nullptr;
};
