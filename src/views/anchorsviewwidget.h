#pragma once

#include "document/enotify.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QWidget>

class Anchor;
class AnchorTypeDelegate;
class AnchorsViewModel;
class DataNode;
class Document;
class IPlaceItem;
class IProperties;
class QItemSelection;
class SubLocationDelegate;

namespace Ui {
class AnchorsViewWidget;
}

// The anchors dock: the anchors of the current project's current place in an editable
// table with a find bar and a "Show all anchors" box, and the anchor commands of its
// context menu. The table's selection and the project's anchor selection follow each
// other. Header layout lives in the settings group "AnchorsViewWidget".
class AnchorsViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AnchorsViewWidget(QWidget *parent = nullptr);
    ~AnchorsViewWidget() override;

    AnchorsViewModel *getModel() const;
    // The anchors of the selected rows in selection order, the current row's first.
    QList<Anchor *> getSelectedAnchors() const;
    // Copies the project's anchor selection into the table.
    void selectItems();
    bool loadSettings();
    void saveSettings();
    void setAnchorEventConnected(bool connected);
    void updateCheckBoxShowAll();

public slots:
    void onCurrentDocumentChanged(Document *document);
    void onNotifyPlaceEvent(eNotify code, IProperties *item);
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    void onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed);
    void onDelete();
    void onCloseAssociation();
    void onImportCSV();
    void onShowSelected();
    void onHideSelected();
    void onRefresh();
    void onRaise();
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void on_checkbox_show_all_clicked();
    void onTableSortChanged();
    void onDataChecked(const QModelIndex &index, bool shown);
    void onRename();

protected:
    // F5 and Delete are the panel's own while it has the focus, whatever window-wide
    // shortcuts other docks give these keys.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The shown place becomes place and the table shows it.
    void showPlace(IPlaceItem *place);
    void updateAreaDelegate();
    void setSelectionConnected(bool connected);
    // The anchors of the selected rows in selection order.
    QList<Anchor *> selectedRowAnchors() const;
    void setSelectedShown(bool shown);

    Ui::AnchorsViewWidget *ui;
    AnchorsViewModel *m_model = nullptr;
    QPointer<Document> m_document;
    IPlaceItem *m_place = nullptr;
    AnchorTypeDelegate *m_typeDelegate = nullptr;
    SubLocationDelegate *m_areaDelegate = nullptr;
};
