#pragma once

#include "common/sharedsetting.h"
#include "document/enotify.h"

#include <QJsonValue>
#include <QPointer>
#include <QWidget>

class DataNode;
class Document;
class ModelReport;
class NodesViewModel;
class NodeTypeDelegate;
class QItemSelection;
class QMenu;
class QTimer;
class VerifyNodesDialog;

namespace Ui {
class NodesViewWidget;
}

// The nodes dock: the radio nodes of the current project in a table with a find bar, a
// type and association filter, a maximum-inactivity choice, refresh and a MAC check. The
// table's selection and the project's node selection follow each other; free nodes are
// dragged from it onto anchors and trackables. "Last Heard" is repainted every 10 s.
// Header layout and the inactivity choice live in the settings group "NodesViewWidget".
class NodesViewWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int LastHeardIntervalMs = 10000;

    explicit NodesViewWidget(QWidget *parent = nullptr);
    ~NodesViewWidget() override;

    NodesViewModel *getModel() const;
    // The timer that repaints "Last Heard".
    QTimer *getTimer() const;

public slots:
    void onCurrentDocumentChanged(Document *document);
    void onNotifyNodeEvent(eNotify code, DataNode *node);
    void onParameterReceived(DataNode *node, QString field, QJsonValue value, bool changed);
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onCloseAssociation();
    void onDelete();
    void onRefresh();
    void onImportCSV();
    void on_button_filter_clicked();
    void on_actionCheck_triggered();
    void on_combobox_inactivity_currentIndexChanged(int index);
    void on_actionRefresh_triggered();
    void onFilterItem();
    void onTimer();

protected:
    // F5 and Delete are the panel's own while it has the focus, whatever window-wide
    // shortcuts other docks give these keys.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool loadSettings();
    void saveSettings();
    void updateFilter();
    void selectItems();
    void setNodeEventConnected(bool connected);
    void setTableConnected(bool connected);
    // The nodes of the selected rows, in selection order.
    QList<DataNode *> selectedNodes() const;

    Ui::NodesViewWidget *ui;
    NodesViewModel *m_model = nullptr;
    NodeTypeDelegate *m_typeDelegate = nullptr;
    int m_inactivity = 0;
    SharedSetting m_storedInactivity{QStringLiteral("inactivity")}; // written when this copy changed it
    QPointer<VerifyNodesDialog> m_verifyDialog;
    QTimer *m_timer = nullptr;
    ModelReport *m_report = nullptr;
    QMenu *m_filterMenu = nullptr;
};
