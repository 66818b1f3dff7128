#pragma once

#include "document/iproperties.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVariant>

class PlaceModel;
class WebSocket;

// One open project: its project properties, its place model, the extra headers of every server
// request made for it, the anchors' neighbour records and, while it is current, the link to its
// location server (floor-plan image replies, the JSON-RPC stream).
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

    // Sites, areas and floor plans of the project; created with the document, never replaced.
    PlaceModel *getPlaceModel() const { return m_placeModel; }

    // While current: server replies for the whole project reach the document.
    void open();
    void close();

    // The project's stream: null unless "url" and "project_token" are both set.
    WebSocket *openWebSocket();
    void closeWebSocket();
    WebSocket *getWebSocket() const;

    // Anchors' neighbour records by anchor uid: {"anchors": [{"uid", ...}, ...]}.
    QJsonDocument getNeighbors() const;
    void addNeighbors(const QJsonDocument &document);
    void setNeighbors(const QJsonDocument &document);

signals:
    void WebSoketOpened(WebSocket *socket);
    void WebSoketClosed(WebSocket *socket);
    void ReceiveNotify(QJsonObject message);

public slots:
    void onRequestReplyImage(const IProperties &reply);
    void onReceiveNotify(QJsonObject message);

private:
    void passCredentialsToStream();
    void addNeighborsLocked(const QJsonDocument &document);

    static int m_global_number;
    int m_number = 0;
    mutable QMutex m_mutex;
    IProperties m_properties;
    PlaceModel *m_placeModel = nullptr;
    QHash<QString, QVariant> m_headers;
    bool m_loadFromFile = true;
    QPointer<WebSocket> m_webSocket;
    QHash<QString, QJsonObject> m_neighbors;
};
