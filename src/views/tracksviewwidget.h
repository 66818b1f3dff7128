#pragma once

#include "document/enotify.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class DataNode;
class Document;
class QAction;
class QItemSelection;
class QModelIndex;
class TrackableObject;
class TracksViewModel;

namespace Ui {
class TracksViewWidget;
}

// The trackables dock ("TOKs"): the current project's trackables in a table with a find bar
// and a three-state "Show all associated trackables" box, and the trackable commands of its
// context menu: add, edit, delete, close association, show or hide, installer badge, CSV
// import, copy and export. The table's selection and the project's trackable selection
// follow each other. The main window's "show trackables" command and its ribbon button
// ("Trackables\n2 / 5") follow the box. Header layout lives in the settings group
// "TrackViewWidget".
class TracksViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TracksViewWidget(QWidget *parent = nullptr);
    ~TracksViewWidget() override;

    // Binds the dock to the main window's "show trackables" command; called once the
    // window has registered its actions.
    void open();
    void initialActions();

    TracksViewModel *getModel() const;
    // Brings the box, the command and its button in line with the table's show state.
    void updateShowAll();
    // Copies the project's trackable selection into the table.
    void selectItems(TrackableObject *trackable = nullptr);
    void setTrackEventConnected(bool connected);
    bool loadSettings();
    void saveSettings();

public slots:
    void onCurrentDocumentChanged(Document *document);
    void onNotifyTrackEvent(eNotify code, TrackableObject *trackable);
    void onPositionChanged(TrackableObject *trackable);
    void onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed);
    void onInsertTrackable();
    void onUpdateTrackable();
    void onDeleteTrackable();
    void onCloseAssociation();
    void onImportCSV();
    void onRefresh();
    void onShowSelected();
    void onHideSelected();
    void onSetInstallerBadge();
    void onUnsetInstallerBadge();
    void onUserBadgeChanged();
    void onShowTrackables();
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onDoubleClicked(const QModelIndex &index);
    void on_checkbox_show_all_clicked(bool checked);
    void onSettingChanged(QString key, QVariant value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Column 0 of each selected row, in selection order.
    QList<QModelIndex> selectedRowCells() const;
    // The trackables of the selected rows, in selection order.
    QList<TrackableObject *> selectedTrackables() const;
    void setSelectionConnected(bool connected);
    void setSelectedShown(bool shown);
    void editTrackable(const QModelIndex &index);
    void applyShowAll(Qt::CheckState state);

    Ui::TracksViewWidget *ui;
    TracksViewModel *m_model = nullptr;
    QPointer<Document> m_document;
    QPointer<QAction> m_showTrackables;
};
