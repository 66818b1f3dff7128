#pragma once

#include "document/enotify.h"
#include "graphics/imagemanager.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QWidget>

class Anchor;
class Document;
class IProperties;
class QIcon;
class QKeyEvent;
class QListWidgetItem;
class SubLocation;
class TrackableObject;

namespace Ui {
class LocationView;
}

// The site overview that the workspace shows in place of the floor-plan view while a
// site is the current place: the site's areas as large icons, each a thumbnail of the
// area's floor plan turned by the plan's rotation, captioned with the area's name and, when
// any, its anchors and active trackables ("Hall (3, 1)"). The slider scales the icons;
// double-clicking an icon, or Return on it, makes that area the current place.
//
// The overview always shows the current document of DocumentsManager and keeps no pointer
// to it or to its items: list items carry uids only.
class LocationView : public QWidget
{
    Q_OBJECT
public:
    // Item data of the list items.
    enum ItemRole {
        AreaUidRole = Qt::UserRole + 1,
        // True while the thumbnail was painted from what the store held when the item was
        // drawn; false once it shows the no-image picture or a preview the store announced.
        FollowsPlanRole = Qt::UserRole + 2,
        // The uid of the area's current (or first) floor plan when the item was made.
        PlanUidRole = Qt::UserRole + 3,
    };

    explicit LocationView(QWidget *parent = nullptr);
    ~LocationView() override;

    // Rebuilds the list from the current document.
    void refresh();
    // Re-renders every item and the site label.
    void update();
    using QWidget::update;

    void updateItem(QListWidgetItem *item);
    void updateItem(QListWidgetItem *item, SubLocation *area);
    void updateItemName(QListWidgetItem *item, SubLocation *area);
    void updateItemNames();
    void insertItem(SubLocation *area);
    void showSiteName(const QString &name);
    QListWidgetItem *findItemByID(const QString &areaUid) const;
    void recalcAnchors();
    void recalcTracks();
    void selectSubLocation(QListWidgetItem *item);

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onNotifyPlaceEvent(eNotify code, IProperties *item);
    void onNotifyAnchorEvent(eNotify code, Anchor *anchor);
    void onNotifyTrackEvent(eNotify code, TrackableObject *trackable);
    void onPositionChanged(TrackableObject *trackable);
    void on_horizontalSlider_valueChanged(int value);
    void on_list_sublocations_itemDoubleClicked(QListWidgetItem *item);
    void onImageReceived(const QString &uid, ImageManager::ImageType type, QImage image, QSize size);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The picture fitted and centred on a transparent canvas of the icon size; turned by
    // the rotation in degrees unless it is the store's no-image picture.
    QIcon thumbnail(const QImage &image, double rotation) const;

    Ui::LocationView *ui;
    QMap<QString, int> m_anchorCount;
    QMap<QString, int> m_trackCount;
    QMap<QString, QString> m_anchorArea;
    QMap<QString, QString> m_trackArea;
};
