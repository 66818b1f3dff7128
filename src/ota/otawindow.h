#pragma once

#include "common/sharedsetting.h"
#include "document/enotify.h"

#include <QDialog>
#include <QItemSelection>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class DataNode;
class Document;
class FirmwareFile;
class OTAActionThread;
class OTAAutoForm;
class OTANodesModel;
class OTAPageService;
class QLabel;
class QMenu;
class QSortFilterProxyModel;
class WebSocket;

namespace Ui {
class OTAWindow;
}

// The firmware-update window: a non-modal child window of the main window from which the
// radio nodes of the current project are updated over the air. At most one exists; it
// deletes itself when it closes.
//
// It lists the project's nodes with their firmware and update state, holds the firmware
// file the user picked, runs one manual action at a time on the selected nodes in a worker
// thread, and answers the nodes' page requests on the stream channel "ota" for as long as it
// exists. Its node selection follows the project's and the other way round.
class OTAWindow : public QDialog
{
    Q_OBJECT
public:
    // The kind of a manual action on the selected nodes.
    enum eAction {
        ActionPassive = 0,
        ActionFromNeighbor = 1,
        ActionFromGateway = 2,
        ActionFromParent = 3,
        ActionRequestParameters = 4,
        ActionApply = 5,
        ActionCancel = 6,
        ActionReboot = 7
    };

    // Settings group and the default inactivity interval (seconds).
    static const char *const kSettingsGroup;
    static constexpr int kDefaultActivitySec = 600;

    // Picks the node the selected nodes load from (the active download dialog): the chosen
    // 16-digit MAC address, empty when cancelled. Tests replace it.
    using NeighborChooser = std::function<QString(QWidget *parent, const QVariantMap &record,
                                                  const QList<DataNode *> &candidates,
                                                  const QList<DataNode *> &selected)>;
    static void setNeighborChooser(const NeighborChooser &chooser);

    explicit OTAWindow(QWidget *parent);
    ~OTAWindow() override;

    // Asked before the current project is dropped: false while an automatic update runs
    // (after telling the user), otherwise the window closes and the answer is true.
    bool confirmCloseDocument();
    // The automatic update window, while one exists.
    OTAAutoForm *findAutoForm() const;
    // While an automatic update runs: only the rows of its nodes are shown, and the firmware
    // file and the node tags cannot be changed.
    void hideUnusedNodes(const QList<DataNode *> &nodes);
    void showUnusedNodes();

    // The firmware file.
    bool loadFile(const QString &path);
    void initFiles();
    bool checkFile();
    void updateFileInfo();
    const QVariantMap &fileRecord() const;

    OTANodesModel *nodesModel() const { return m_model; }
    int activityInterval() const { return m_activity; }
    QStringList recentFiles() const;

    // The nodes of the selected, visible rows in selection order; with currentFirst the
    // current row's node leads.
    QList<DataNode *> getSelectedNodes(bool currentFirst) const;
    DataNode *getNodeByIndex(const QModelIndex &index) const;

    // Readiness of nodes, judged from their reports and the loaded file.
    bool isNodeInOtaMode(DataNode *node) const;
    bool isNodeFullyLoad(DataNode *node) const;
    bool isNodeCompatible(DataNode *node) const;
    // Questions before acting on nodes; true to go on.
    bool checkFeasibility(const QList<DataNode *> &nodes);
    bool checkCharging(const QList<DataNode *> &nodes);
    bool checkLSB();
    // Appends an entry per node that holds the loaded image (not a selected one), best first.
    void initNeighborMenu(QMenu *menu);

public slots:
    void onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed);
    void onReceiveOta(QJsonObject notification);
    void onNotifyNodeEvent(eNotify code, DataNode *node);
    void onNodeSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onFile();
    void onNeighbor();

private slots:
    void on_button_ota_start_clicked();
    void onAutoFormDestroyed();
    void on_button_firmware_clicked();
    void on_button_info_clicked();
    void on_button_refresh_clicked();
    void on_table_nodes_customContextMenuRequested(const QPoint &pos);
    void on_action_passive_ota_triggered();
    void on_action_active_ota_gateway_triggered();
    void on_action_active_ota_parent_triggered();
    void on_action_active_ota_neighbor_triggered();
    void on_action_request_parameters_triggered();
    void on_action_apply_ota_triggered();
    void on_action_cancel_ota_triggered();
    void on_action_reboot_node_triggered();
    void onFilterClicked();
    void onUnresponsiveChanged();
    void onActionStarted();
    void onActionFinished();
    void onActionProgress(int done, int total);
    void onDataChanged(DataNode *node, bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void readSettings();
    void writeSettings();
    void setMatchColumnVisible(bool visible);
    // Column widths that show every column of the table within its present width.
    void fitColumns();
    // Sorts the rows by the column the header marks; a reset of the model unsorts them.
    void sortRows();
    // Says above the table when a file is loaded that no node of the project matches.
    void updateNoMatchNotice();
    // After a file was chosen: the panel, the node filter and the statistics follow the record.
    void fileChanged();
    void setNotifyNodeEventConnection(bool on);
    void updateNodesStatistic(bool colour);
    void updateNodeStatistic(QLabel *label, QLabel *field, int nodeType);
    void updateNodeStatistic(QLabel *label, const QString &colourName);
    void selectItems();
    QList<DataNode *> prepareOtaOperations(eAction kind);
    // neighborFromDialog: the neighbour argument was picked in the active download dialog
    // and is sent as it is.
    void startAction(const QString &label, eAction kind, const QVariant &argument, bool neighborFromDialog = false);
    void warn(const QString &title, const QString &text);

    Ui::OTAWindow *ui;
    OTANodesModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    OTAActionThread *m_thread = nullptr;
    OTAPageService *m_pageService = nullptr;
    std::unique_ptr<FirmwareFile> m_file;
    QPointer<Document> m_document;
    // The stream client subscribed to "ota" at construction, if any.
    QPointer<WebSocket> m_stream;
    int m_activity = kDefaultActivitySec;
    SharedSetting m_storedActivity{QStringLiteral("activity")}; // written when this copy changed it
    int m_timerId = 0;
    // The columns were fitted to the first width, or the user's widths restored.
    bool m_columnsFitted = false;
};
