#pragma once

#include "common/sharedsetting.h"
#include "document/enotify.h"

#include <QItemSelection>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QVector>
#include <QWidget>

class DataNode;
class Document;
class NodeParamsDialog;
class NodeParamsModel;
class NodesModel;
class ParamsLoader;
class QTimer;
class SortFilterProxyModel;

namespace Ui {
class ParametersViewWidget;
}

// The "Node Parameters" dock: on the left every radio node of the current project against
// one column per chosen parameter (NodeParamsModel behind a sorting proxy), on the right the
// parameters of the current schema with a box each that shows or hides its column.
//
// Read (F6) asks the nodes of the selected parameter cells for their values through a
// ParamsLoader thread; Refresh (F5) marks every value obsolete again. The filter hides the
// rows of unchecked nodes (the associated ones are checked whenever a project opens). A double
// click opens the parameter dialog of a node; the dock and its dialogs share the set of shown
// parameters through ColumnVisible. The node selection follows the project's both ways.
//
// While the window is shown and the dock is not, a reload of the project's nodes empties the
// table and it lists them when it is shown.
//
// The layout and the shown parameters persist in the settings group "ParamsViewWidget".
// A loader never outlives the document it reads: a change of document and the destructor stop
// every running loader and wait for it (a run ends within about 100 ms).
class ParamsViewWidget : public QWidget
{
    Q_OBJECT
public:
    static const QString SettingsGroup;
    // Answers repaint the table and the progress at most this often.
    static constexpr int RepaintIntervalMs = 40;

    explicit ParamsViewWidget(QWidget *parent = nullptr);
    ~ParamsViewWidget() override;

    // Rebuilds the parameter list from the current schema; every box starts unchecked and
    // no parameter column stays shown.
    void initParameters();
    void updateSource();
    // True when a stored layout was found.
    bool loadSettings();
    void saveSettings();
    // Reads the selected parameter cells of the visible rows.
    void startLoader();
    // The schema entry of the parameter, or an empty map.
    QVariantMap findTemplate(const QString &jname) const;
    // Opens the dialog of the cell's node, or brings forward the one it has of its own.
    void showNodeParameters(const QModelIndex &index);
    void showNodeParameters(const QList<DataNode *> &nodes, const QString &jname);
    void updateCheckBoxFilterInfo();
    // Selects the rows of the project's selected nodes.
    void selectItems();

    NodeParamsModel *nodeModel() const { return m_model; }

signals:
    // The wish that the parameter's column be shown or hidden; the dock and every dialog it
    // opened hear it.
    void ColumnVisible(QObject *sender, const QString &jname, bool visible);

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onCurrentConfigChanged();
    void onSourceChanged();
    void onNotifyNodeEvent(eNotify code, DataNode *node);
    void onParameterReceived(DataNode *node, const QString &key, const QJsonValue &value, bool changed);
    void onDoubleClicked(const QModelIndex &index);
    void onNodeDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onNodeSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onNodeDataContextMenuRequested(const QPoint &pos);
    void onNodeHeaderContextMenuRequested(const QPoint &pos);
    void onParametersContextMenuRequested(const QPoint &pos);
    void onParamsCellChanged(int row, int column);
    void onColumnVisible(QObject *sender, const QString &jname, bool visible);
    void onHideColumn();
    void onLoaderStart();
    void onLoaderFinish();

private slots:
    void on_action_filter_toggled(bool on);
    void on_action_reload_toggled(bool on);
    void on_action_refresh_triggered();
    void on_action_windows_triggered();
    void on_action_hide_columns_triggered();
    void on_action_open_selected_nodes_triggered();
    void on_checkbox_filter_clicked(bool on);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The node table's first widths: each fixed column shows its header whole, the MAC column
    // a 16-digit MAC (in bold, as a changed node's) beside its check box, the type column
    // every type's name; the parameter list's number and name columns their contents.
    void applyDefaultColumnWidths();
    void connectNodesModel(NodesModel *model);
    // Tells the current loader to stop and forgets it; it ends by itself.
    void stopRead();
    // Stops every loader still running and waits until each has ended.
    void endLoaders();
    void closeDialogs();
    // The dialogs the dock opened that are still open.
    QList<NodeParamsDialog *> openDialogs() const;
    void updateProgress();
    void onRepaintTimeout();
    void scheduleFilterInfo();
    // The current project's nodes in the table, the filter applied.
    void listNodes();
    // True while the window is shown and the dock is not (closed, or a tab behind another).
    bool isOutOfSight() const;

    // The node of a proxy index (any column); null when the row has none.
    DataNode *nodeOf(const QModelIndex &proxyIndex) const;
    // The parameter key of a proxy column; empty for the fixed columns.
    QString columnKey(int proxyColumn) const;
    // The dialog's geometry: cascaded below the last one, or centred over the dock.
    QRect placeDialog(const QSize &size, bool others);

    Ui::ParametersViewWidget *ui;
    NodeParamsModel *m_model = nullptr;
    SortFilterProxyModel *m_proxy = nullptr;
    QList<QVariant> m_entries;
    QRect m_lastDialogRect;

    ParamsLoader *m_loader = nullptr;
    // The outstanding count of the current loader taken before it started: the bar's range.
    int m_loaderTotal = 0;
    // Every loader started and not yet finished, the current one and stopped ones alike.
    QList<QPointer<ParamsLoader>> m_loaders;
    QTimer *m_repaintTimer = nullptr;
    bool m_filterInfoPending = false;
    // The table let go of its nodes while out of sight: it lists them when shown.
    bool m_listWhenShown = false;
    // The nodes inserted since, in their order.
    QList<DataNode *> m_insertedAway;

    QPointer<NodesModel> m_nodesModel;
    // Set while the dock hands its own selection to the project or takes the project's.
    bool m_selectingNodes = false;
    bool m_selectingRows = false;
    // Set while the dock sets list boxes itself: only a box the user ticks carries the
    // other selected rows with it.
    bool m_settingBoxes = false;
    // The node table's columns, written when this copy changed them.
    SharedSetting m_storedColumns{QStringLiteral("node_header_fields")};
};
