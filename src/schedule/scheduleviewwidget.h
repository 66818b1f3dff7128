#pragma once

#include "document/enotify.h"

#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWidget>

class AutoScheduleHandler;
class DataNode;
class Document;
class ParamsLoader;
class TDOASchedule;
class TDOAScheduleItem;

namespace Ui {
class ScheduleViewWidget;
}

// The schedules dock: the project's TDOA schedules and the connectors of the selected one.
// The user switches between the planned schedule, the live schedule the anchors report and
// a comparison of both; in live mode a parameter loader asks the anchors that have not
// reported yet, and the status row counts their answers. The dock also saves a copy of the
// shown schedule, filters the connectors by the current place, locks editing and sends the
// shown connectors to the nodes.
//
// The mode switches, the lock and auto-scheduling are the main window's registered actions;
// each is used when it exists. A loader reads the document from its own thread, so the dock
// lets none outlive the document it was started for.
class ScheduleViewWidget : public QWidget
{
    Q_OBJECT
public:
    // The anchors' radio nodes by what they have told of the live schedule.
    struct AliveStatistic
    {
        QList<DataNode *> received;
        // Not answered, and the server marks their anchor not responsive.
        QList<DataNode *> unresponsive;
        QList<DataNode *> pending;
    };

    explicit ScheduleViewWidget(QWidget *parent = nullptr);
    ~ScheduleViewWidget() override;

    // Applies the mode the live and compare actions select to the schedule view.
    void setMode();
    // Asks the nodes that have not reported the schedule parameter yet.
    void startLoader();
    // Asks every running loader to stop without waiting for it.
    void stopLoader();
    void updateProcess();
    void showProcess();
    void hideProcess();
    void closeInfoWidget();
    AliveStatistic getAliveStatistic() const;
    // Forgets what the nodes reported and empties the schedule view.
    void clearAliveSchedule();
    void updateActionStates();
    void setFilter();
    // "tdoa_schd" in a version-1 project, "tdoa_schedule" otherwise; empty without a document.
    QString getScheduleParameterName() const;
    // True when a layout of the connector table's columns was restored.
    bool readSettings();
    void writeSettings() const;

    Document *getDocument() const { return m_document; }
    AutoScheduleHandler *getAutoScheduleHandler() const { return m_autoScheduleHandler; }
    // The loaders started and not yet finished.
    int runningLoaders() const;

public slots:
    void on_button_request_clicked();
    void onCurrentDocumentChanged(Document *document);
    void onNotifyScheduleEvent(eNotify code, TDOASchedule *schedule);
    void onParameterReceived(DataNode *node, QString name, QJsonValue value, bool changed);
    void onServerConnected();
    void onServerDisconnected();
    void onServerStatusChanged(bool connected);
    void onStartLoader();
    void onFinishLoader(ParamsLoader *loader);
    void onLockScheduleEdges();
    void onShowLiveSchedule();
    void onCompareLiveSchedule();
    void on_button_save_clicked();
    void on_button_commit_clicked();
    void on_button_refresh_clicked();
    void on_button_place_clicked();
    void on_button_info_clicked();

private:
    // Stops the loaders and waits until each has ended; their late finished signals are
    // then ignored.
    void endLoaders();
    void connectActions();
    // The connectors the table shows, in row order (the place filter applies).
    QList<TDOAScheduleItem *> shownItems() const;

    Ui::ScheduleViewWidget *ui = nullptr;
    QPointer<Document> m_document;
    // Set once a live loader finished for this document: live mode then starts none itself.
    bool m_loadedOnce = false;
    mutable QMutex m_loadersLock;
    AutoScheduleHandler *m_autoScheduleHandler = nullptr;
    QList<QPointer<ParamsLoader>> m_loaders;
    // While live mode is left, unchecking compare does not switch the mode a second time.
    bool m_leavingLive = false;
    // The unreplied-anchors dialog opened last; a QObject pointer, since it is compared while
    // the dialog is being destroyed.
    QPointer<QObject> m_infoDialog;
};
