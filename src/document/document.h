#pragma once

#include "document/enotify.h"
#include "document/iproperties.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class Anchor;
class CoverageModel;
class DataNode;
class ITDiagramItem;
class ITDiagramModel;
class Location;
class NodesModel;
class PlaceModel;
class SubLocation;
class TDOAModel;
class TDOASchedule;
class WebSocket;
class ZoneModel;

// One open project: its project properties, its six models with every item of the project,
// the extra headers of every server request made for it, the anchors' neighbour records and,
// while it is current, the link to its location server (node-list and floor-plan image
// replies, the JSON-RPC stream).
//
// Worker threads (transfers, token refresh) read and write the properties, headers and
// neighbour records while the GUI thread reads them too, so these are guarded by one lock and
// handed out as copies. The models take no lock; the document and its stream live on the GUI
// thread.
class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    int getNumber() const { return m_number; }

    // Project properties.
    IProperties getProperties() const;
    void setProperties(const IProperties &properties);
    QString getProjectProperty(const QString &key) const;
    void setProjectProperty(const QString &key, const QVariant &value);
    // Forgets the access token if it is still this one: a log-in since then keeps its own.
    void dropAccessToken(const QString &token);
    QString getProjectName() const;
    QString getFilePath() const;
    QString getServerIP() const;
    QString getProjectToken() const;
    void setLogin(const QString &login);
    void setProjectName(const QString &name);
    void setCompanyName(const QString &name);
    // Bound to a server project ("project_token" is set).
    bool isConnected() const;
    // "filepath", "filename" (up to the first dot) and the file's birth and change times.
    void setFilePath(const QString &path);
    void setLoadFromServer();
    void setLoadFromFile();
    bool isLoadFromFile() const;

    // Titles.
    QString getDefaultName() const;
    QString getShortTitle() const;

    // Extra request headers, name to text.
    QHash<QString, QVariant> getHeaders() const;
    void setHeaders(const QHash<QString, QVariant> &headers);
    void appendHeader(const QString &name, const QString &value);
    void removeHeader(const QString &name);

    // Models: created with the document, never replaced.
    NodesModel *getNodesModel() const { return m_nodesModel; }
    PlaceModel *getPlaceModel() const { return m_placeModel; }
    TDOAModel *getTDOAModel() const { return m_tdoaModel; }
    ZoneModel *getZoneModel() const { return m_zoneModel; }
    CoverageModel *getCoverageModel() const { return m_coverageModel; }
    ITDiagramModel *getITDiagramModel() const { return m_itDiagramModel; }

    // File projects compare with the project file, server projects with the server.
    bool hasChanges() const;
    void clearFileChanges();

    // A property of a site, area or floor plan was edited.
    void updateObject(IProperties *item, const QString &key, const QVariant &oldValue, const QVariant &newValue);
    // An area whose "move_content" is on takes its anchors, trackables, zones, coverage and
    // diagram items along when its offset changes.
    void moveContent(SubLocation *area, const QString &key, const QVariant &oldValue, const QVariant &newValue);

    // The server gave the item a new uid: references to the former uid are rewritten.
    void reindex(Location *site, const QString &oldUid);
    void reindex(SubLocation *area, const QString &oldUid);
    void reindex(Anchor *anchor, const QString &oldUid);
    void reindex(DataNode *node, const QString &oldUid);
    void reindex(TDOASchedule *schedule, const QString &oldUid);
    void reindex(ITDiagramItem *item, const QString &oldUid);

    IProperties *getCurrentObject() const { return m_currentObject; }

    // While current: server replies for the whole project reach the document.
    void open();
    void close();

    // The server's session of the project, while its stream is open. It ends when the server
    // refuses the project's credentials for good: a 401 that a token refresh did not mend, or
    // the stream's "Unauthorized" (a stream that refuses a token once has it refreshed first).
    // It resumes when a new log-in has given working credentials. endSession may be called
    // from any thread; SessionEnded comes once per ending, on the document's thread, with the
    // reason's secrets masked as the log shows it.
    bool isSessionEnded() const;
    void endSession(const QString &reason);
    void resumeSession();

    // The project's stream: null unless "url" and "project_token" are both set.
    WebSocket *openWebSocket();
    void closeWebSocket();
    WebSocket *getWebSocket() const;

    // Live data (the stream's reports, a loader's values, a downloaded floor-plan image) is
    // written into the items on the GUI thread. While a job reads or changes the items on a
    // thread of its own (ITransfer::isChangingDocument), such a write waits for the job's next
    // steady point, or its end, and the writes after it wait behind it, so that they keep
    // their order: holdLiveData takes work and returns true then; false means "write now".
    // Called on the document's thread.
    bool holdLiveData(const std::function<void()> &work);

    // Anchors' neighbour records by anchor uid: {"anchors": [{"uid", ...}, ...]}.
    QJsonDocument getNeighbors() const;
    void addNeighbors(const QJsonDocument &document);
    void setNeighbors(const QJsonDocument &document);

signals:
    void NotifyCurrentObject(IProperties *item);
    void WebSoketOpened(WebSocket *socket);
    void WebSoketClosed(WebSocket *socket);
    void ReceiveNotify(QJsonObject message);
    void SessionEnded(QString reason);
    void SessionResumed();

public slots:
    void onNotifyPlaceEvent(eNotify code, IProperties *item);
    void onRequestReplyNodes(const IProperties &reply);
    void onRequestReplyImage(const IProperties &reply);
    void onReceiveNotify(const QJsonObject &message);

private:
    void clearNodeSelections();
    void passCredentialsToStream();
    void onStreamAccessRefused(const QString &message);
    void repairStreamAccess(const QString &message);
    void addNeighborsLocked(const QJsonDocument &document);
    void applyHeldLiveData();

    static int m_global_number;
    int m_number = 0;
    mutable QMutex m_mutex;
    IProperties m_properties;
    NodesModel *m_nodesModel = nullptr;
    PlaceModel *m_placeModel = nullptr;
    TDOAModel *m_tdoaModel = nullptr;
    ZoneModel *m_zoneModel = nullptr;
    CoverageModel *m_coverageModel = nullptr;
    ITDiagramModel *m_itDiagramModel = nullptr;
    IProperties *m_currentObject = nullptr;
    QHash<QString, QVariant> m_headers;
    bool m_loadFromFile = true;
    QPointer<WebSocket> m_webSocket;
    bool m_sessionLive = false;
    bool m_sessionEnded = false;
    // The stream's refusal is mended by one token refresh: the token it gave, and whether a
    // refresh is on its way.
    QString m_streamRepairToken;
    bool m_streamRepairing = false;
    QHash<QString, QJsonObject> m_neighbors;
    // Live data held for a job (holdLiveData), in arrival order; GUI thread only.
    QList<std::function<void()>> m_heldLiveData;
    bool m_applyingHeldLiveData = false;
};
