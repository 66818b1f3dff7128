#pragma once

#include "document/enotify.h"
#include "document/imodel.h"
#include "document/tdoascheduleview.h"
#include "document/tdoasettings.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Anchor;
class NodesModel;
class TDOASchedule;
class TDOAScheduleItem;

// The document's TDOA schedules and settings: it owns the schedules (each owning its
// connectors), holds the settings record and the schedule view, keeps schedule names
// unique, normalises connectors, converts schedules when the TDOA version changes and
// announces every change. Inserts, updates and removals also mark the model changed and
// emit EntityChanged("TDOA schedule").
//
// The model has no lock: the transfer jobs call it from their worker threads while their
// modal progress dialog keeps the user away.
class TDOAModel : public IModel
{
    Q_OBJECT
public:
    TDOAModel(QObject *parent, NodesModel *nodesModel);
    ~TDOAModel() override;

    void notifyScheduleEvent(eNotify code, TDOASchedule *schedule);
    void notifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item);
    // Asks every view to rebuild (code 5 on both signals).
    void refresh(QObject *sender = nullptr);
    void emitTDOAchanged();

    // Schedules.
    // Takes over the list and its schedules (the loaders fill an empty model this way).
    void setSchedules(const QList<TDOASchedule *> &schedules);
    // Every schedule, those flagged deleted included.
    QList<TDOASchedule *> getAllSchedules() const { return m_schedules; }
    QList<TDOASchedule *> getShowSchedules() const;
    TDOASchedule *findScheduleByUID(const QString &uid) const;
    TDOASchedule *findSchedule(const QString &name) const;
    QStringList getSchedulesList() const;
    QString getDefaultSchedule() const;
    TDOASchedule *getSelectedSchedule() const { return m_selectedSchedule; }
    void selectSchedule(TDOASchedule *schedule);
    void insertSchedule(TDOASchedule *schedule);
    void updateSchedule(TDOASchedule *schedule);
    // Flags the schedule deleted; it stays in the list until deleteSchedule.
    void removeSchedule(TDOASchedule *schedule);
    // Takes the schedule out of the list and destroys it.
    void deleteSchedule(TDOASchedule *schedule);
    // A copy with a new uid and a free name, not yet in the model.
    TDOASchedule *cloneSchedule(TDOASchedule *schedule) const;
    // Free names; schedules flagged deleted count as taken here.
    QString findNewName(const QString &name, const TDOASchedule *exclude = nullptr) const;
    QString findNewBackupName(const QString &name, const TDOASchedule *exclude = nullptr) const;
    // Makes the schedule (or none) the project's active one, recorded in the settings.
    void setScheduleAsDefault(TDOASchedule *schedule, bool notify);

    bool hasFileChanges() const { return m_fileChanges; }
    void clearFileChanges() { m_fileChanges = false; }
    void setFileChanges(bool changed) { m_fileChanges = changed; }
    bool hasSyncChanges() const;
    void clearChangedFlags();
    // After the server gave an anchor or a schedule a new uid.
    void reindex(Anchor *anchor, const QString &oldUid);
    void reindex(TDOASchedule *schedule, const QString &oldUid);

    // Connectors of the selected schedule.
    void insertScheduleItem(TDOAScheduleItem *item);
    // The same into the given schedule, whichever is selected: the views take the item only
    // when that schedule is the selected one. A null schedule takes nothing.
    void insertScheduleItem(TDOAScheduleItem *item, TDOASchedule *schedule);
    void updateScheduleItem(TDOAScheduleItem *item);
    void removeScheduleItem(TDOAScheduleItem *item);
    QList<TDOAScheduleItem *> getSelectedScheduleItems() const;
    void selectScheduleItems(const QList<TDOAScheduleItem *> &items);
    void selectScheduleItem(TDOAScheduleItem *item);

    // Versions and settings.
    TDOASettings &getSettings() { return m_settings; }
    const TDOASettings &getSettings() const { return m_settings; }
    TDOAScheduleView *getScheduleView() { return &m_view; }
    int getTDOAVersion() const;
    void setTDOAVersion(int version);
    void convertSchedules();
    int getLSBVersion() const;
    void setLSBVersion(int version);
    // Carries the device lists over a change of the configuration version through the
    // anchors' sync configuration.
    TDOASettings &changeLsbVersion(const QList<Anchor *> &anchors, int version);
    void setSettings(const TDOASettings &settings, bool notify);
    // An anchor deleted on the server leaves the device lists, which must not name it there
    // nor here.
    void dropAnchor(const Anchor *anchor);
    // The location-service checks over all anchors; repairs anchors listed twice.
    QStringList validate();
    QSet<QString> getMasterMacs() const;
    void sendErrorMessage(const QString &text);
    void sendErrorWarning(const QString &text);

    // The schedule view.
    void setViewMode(int mode);
    void refreshView();

signals:
    void NotifyScheduleEvent(eNotify code, TDOASchedule *schedule);
    void NotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item);

public slots:
    void onNotifyScheduleItemEvent(eNotify code, TDOAScheduleItem *item);

private:
    QList<Anchor *> allAnchors() const;
    void makeNameUnique(TDOASchedule *schedule);
    bool nameTaken(const QString &name, const TDOASchedule *exclude) const;
    // The schedule items by the anchor uid at either end, for re-keying anchors: built on
    // first use and rebuilt once the schedules hold other items (itemsStamp changed) or an
    // item was announced as changed.
    const QHash<QString, QList<TDOAScheduleItem *>> &anchorReferences();
    quint64 itemsStamp() const;
    void dropAnchorReferences() { m_anchorReferencesBuilt = false; }

    TDOASettings m_settings;
    QList<TDOASchedule *> m_schedules;
    TDOAScheduleView m_view;
    NodesModel *m_nodesModel = nullptr;
    TDOASchedule *m_selectedSchedule = nullptr;
    bool m_fileChanges = false;
    QHash<QString, QList<TDOAScheduleItem *>> m_anchorReferences;
    quint64 m_anchorReferencesStamp = 0;
    bool m_anchorReferencesBuilt = false;
};
