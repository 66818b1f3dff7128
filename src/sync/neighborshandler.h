#pragma once

#include "network/apierror.h"
#include "document/enotify.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

class Anchor;
class Document;
class GraphicsCommunicateItem;
class MyStatusBar;
class NeighborsCollector;
class NeighborsLoader;
class ParamsLoader;
class QAction;
class QGraphicsScene;
class QJsonObject;
class QToolButton;
class TrackableObject;

// The process-wide controller of the neighbour display on the floor plan. The main window
// hands it the "Neighbors" tool buttons with their mode actions and the status bar; the scene
// asks it to redraw the links. It keeps one neighbour table per anchor node (MAC of the
// anchor's node to {MAC of each heard node: {"lqi", "ts"}}), runs the loaders of the chosen
// mode for the current area and tells the nodes model which node the statistics are about.
class NeighborsHandler : public QObject
{
    Q_OBJECT
public:
    enum eNeighborsMode { Off = 0, Instant = 1, Statistic = 2, HopMap = 3 };
    using Tables = QHash<QString, QVariant>;

    static NeighborsHandler *GetInstance();
    // Destroys the handler; the last step of the shut-down.
    static void Shut();

    // The first action switches the display on and off and is bound to every button; the
    // others (instant, statistic, hop map) choose the mode.
    void initButtons(const QList<QToolButton *> &buttons, const QList<QAction *> &actions);
    void initProgress(MyStatusBar *statusBar);

    // Rebuilds the hop-map links of the scene; while the scene is blocked the update waits
    // until it is released, and an update that finds the tables locked is dropped.
    void updateScene(QGraphicsScene *scene);
    void blockScene(bool block);
    void handleNeighbors();

    eNeighborsMode getMode() const { return m_mode; }
    bool isBlocked() const { return m_blocked; }
    Tables getTables() const;
    bool hasDynamicLoader() const;
    bool hasCollector() const;

    // The tables built from the document's neighbour store and from its nodes' "nbrs"
    // parameters.
    Tables json2hash() const;
    Tables params2hash() const;
    // The object's "ts" (ISO 8601) in seconds since the epoch; 0 when missing or unreadable.
    qint64 parseTs(const QJsonObject &object) const;

signals:
    void NeighborsModeChanged();

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    void onNotifyTrackableEvent(eNotify code, TrackableObject *trackable);
    void onResponse(QJsonDocument document, ApiError error);
    void onNeighbors();
    void onSetMode();

private:
    // When the links are turned on after the server ended the session: the log-in first;
    // false (the links turned off) when it did not succeed.
    bool logInFirst();

    NeighborsHandler();
    ~NeighborsHandler() override;

    // Forgets the collector of that start, unless a newer one has been started since.
    void onFinishCollector(quint64 serial);
    void setMode(QAction *action);
    void updateButtons(int mode);
    void stopNeighbors();
    void handleLoader(bool start);
    void setListener(bool on);
    void initCollection();
    void startStaticLoader();
    void stopStaticLoader();
    void startDynamicLoader();
    void stopDynamicLoader();
    void updateStatisticNeighbors();
    void connection(bool on);
    // Deletes the links this handler drew on that scene (those still there).
    void removeLinks(QGraphicsScene *scene);
    void setEnables();
    void setEnables(bool enabled);
    QList<QAction *> menuActions() const;

    static NeighborsHandler *m_instance;
    static constexpr const char *kModeProperty = "mode";

    eNeighborsMode m_mode = Off;
    QPointer<Document> m_document;
    QString m_mainMac;
    QString m_areaUid;
    // The loaders delete themselves after their run; the guards forget them then.
    QPointer<NeighborsLoader> m_loader;
    ParamsLoader *m_paramsLoader = nullptr;
    QPointer<NeighborsCollector> m_collector;
    quint64 m_collectorSerial = 0;
    // One node heard by an anchor node, as the scene pass reads the tables.
    struct Heard
    {
        QString mac;
        int lqi;
        qulonglong ts;
    };

    mutable QMutex m_lock;
    Tables m_tables;
    // The tables as lists of the nodes each anchor node hears, made once per change of them.
    QHash<QString, QVector<Heard>> m_heard;
    QList<QPointer<QToolButton>> m_buttons;
    QPointer<QAction> m_mainAction;
    bool m_blocked = false;
    QPointer<QGraphicsScene> m_pendingScene;
    QPointer<MyStatusBar> m_statusBar;
    // The links drawn, oldest first; the scene may delete them before the next pass.
    QVector<QPointer<GraphicsCommunicateItem>> m_links;
};
