#pragma once

#include "document/coveragelayer.h"
#include "document/imodel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>

class PlaceModel;
class SubLocation;

// The coverage layers of one project. Owns its layers (flagged-deleted ones stay until the
// commit), announces every change with NotifyCoverageEvent, keeps the layer selection, a
// paste buffer, an edit backup for the coverage panel and the two maximum connector
// lengths used by automatic scheduling. Used on the GUI thread; the project transfers read
// and fill it from their worker threads while nothing shows it.
class CoverageModel : public IModel
{
    Q_OBJECT
public:
    static constexpr int DefaultMaxConnectorLength1D = 80000; // mm
    static constexpr int DefaultMaxConnectorLength2D = 50000; // mm

    explicit CoverageModel(QObject *parent = nullptr);
    ~CoverageModel() override;

    // The place model whose current area new and pasted layers belong to and whose areas
    // decide which backed-up layers survive restoreCopy. The document that owns both models
    // sets it; without one there is no current area.
    void setPlaceModel(PlaceModel *places);
    PlaceModel *getPlaceModel() const;

    void notifyCoverageEvent(QObject *sender, eNotify code, CoverageLayer *layer);
    void refresh(QObject *sender);

    const QList<CoverageLayer *> &getAllLayers() const;
    QList<CoverageLayer *> getSublocationLayers(const QString &areaUid) const;
    CoverageLayer *findLayerByUID(const QString &uid) const;
    CoverageLayer *getCurrentLayer() const;
    const QList<CoverageLayer *> &getSelectedLayers() const;
    QList<CoverageLayer *> &getPasteLayers();
    QString getCurrentAreaUID() const;

    bool hasFileChanges() const;
    void clearFileChanges();
    bool hasSyncChanges() const;

    int getMaxConnectorLength1D() const;
    void setMaxConnectorLength1D(int lengthMm);
    int getMaxConnectorLength2D() const;
    void setMaxConnectorLength2D(int lengthMm);

    bool insertLayer(QObject *sender, CoverageLayer *layer, bool notify);
    bool updateLayer(QObject *sender, CoverageLayer *layer, bool notify);
    bool deleteLayer(QObject *sender, CoverageLayer *layer, bool notify);
    bool selectLayer(QObject *sender, CoverageLayer *layer, bool notify);
    void setSelectedLayers(QObject *sender, const QList<CoverageLayer *> &layers);
    // Replaces the list without a notification (a fresh document's server download); the
    // layers it replaces, normally none, are destroyed.
    void setCoverage(const QList<CoverageLayer *> &layers);
    void reindex(SubLocation *area, const QString &oldUid);
    void moveContent(const QString &areaUid, const QString &key, int deltaMm);
    void cancelProcess();

    bool copyLayers();
    bool cutLayers();
    void setPasteLayers(const QList<CoverageLayer *> &layers);
    bool pasteLayers();
    bool pasteLayers(const QPoint &point);
    static QPoint calcCenter(const QList<CoverageLayer> &layers);

    // The edit backup: a copy of every layer but those still being drawn, which the
    // comparison with it leaves out as well.
    void createCopy();
    void destroyCopy();
    bool isDataChanged() const;
    // Puts the backup in place of every layer: announced as one change of the layers.
    void restoreCopy();

    // Join and subtract (message texts empty on success).
    QPair<bool, QString> joinLayers();
    QPair<CoverageLayer *, QString> joinOneTypeLayers(const QList<CoverageLayer *> &layers) const;
    QPair<CoverageLayer *, QString> subtractLayers(CoverageLayer *layer,
                                                   const QList<CoverageLayer *> &exclusions) const;

signals:
    void NotifyCoverageEvent(QObject *sender, eNotify code, CoverageLayer *layer);

public slots:
    void onDataSaved();
    // Performs an editor's change with the editor (the signal's sender) as sender.
    void onNotifyCoverageEvent(eNotify code, CoverageLayer *layer);

private:
    // A copy of the layer's bag as a new parentless layer with cleared flags.
    static CoverageLayer *cloneBag(const CoverageLayer *layer);

    bool m_fileChanges = false;
    QList<CoverageLayer *> m_pasteLayers;
    QString m_pasteAreaUid;
    int m_pasteCounter = 0;
    bool m_cutMark = false;
    QList<CoverageLayer *> m_layers;
    QList<CoverageLayer *> m_selection;
    QHash<QString, CoverageLayer *> m_backup;
    int m_maxConnectorLength1D = DefaultMaxConnectorLength1D;
    int m_maxConnectorLength2D = DefaultMaxConnectorLength2D;
    QPointer<PlaceModel> m_places;
};
