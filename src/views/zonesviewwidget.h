#pragma once

#include "document/enotify.h"

#include <QPointer>
#include <QWidget>

class Document;
class IPlaceItem;
class IProperties;
class QItemSelection;
class QModelIndex;
class SubLocationDelegate;
class Zone;
class ZoneViewModel;

namespace Ui {
class ZonesViewWidget;
}

// The zones of the current place of the current project: a sortable table edited in
// place or through the zone dialog, with a find bar, copy and CSV export, and deletion
// after a question. Follows the current project and place by itself.
class ZonesViewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZonesViewWidget(QWidget *parent = nullptr);
    ~ZonesViewWidget() override;

    ZoneViewModel *model() const { return m_model; }

    // True when a saved header was found and restored.
    bool readSettings();
    void writeSettings();

public slots:
    void onCurrentDocumentChanged(Document *document);
    void onNotifyPlaceEvent(eNotify code, IProperties *item);
    void onNotifyZoneEvent(eNotify code, Zone *zone);
    void onDelete();
    void onRefresh();
    void onProperties();
    void onCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showPlace(IPlaceItem *place);
    IPlaceItem *currentPlace() const;
    // The zone of the current row when it may be deleted: listed and not dynamic.
    Zone *deletableCurrentZone() const;
    void onDocumentDestroyed();

    Ui::ZonesViewWidget *ui;
    ZoneViewModel *m_model = nullptr;
    SubLocationDelegate *m_areaDelegate = nullptr;
    QPointer<Document> m_document;
    IPlaceItem *m_place = nullptr;
};
