#pragma once

#include "document/iproperties.h"

#include <QChar>
#include <QList>
#include <QString>

class TDOAScheduleItem;

// One named TDOA schedule of the project: an ordered list of connectors in the format of
// one TDOA version, with its JSON object and its text form.
//
// Bag: "uid", "name", "tdoa_version" (1 or 2), "content" (the text form last read; edits
// do not refresh it, writing builds the text afresh from the items) and the in-memory
// "default" flag that the TDOA model mirrors from the settings' active schedule.
//
// The schedule owns its items; each item's parent is the schedule.
class TDOASchedule : public IProperties
{
public:
    // An empty schedule with a new uid.
    TDOASchedule();
    // A deep copy: the source's bag, flags and errors, and a copy of every item. The copy
    // keeps the source's uid; callers that want a distinct schedule give it a new one.
    explicit TDOASchedule(const TDOASchedule *source);
    TDOASchedule(const TDOASchedule &source);
    TDOASchedule &operator=(const TDOASchedule &) = delete;
    ~TDOASchedule() override;

    QString getItemPath() const override;
    QString getUpdatePath() const override;
    QString getCollectionPath() const override;
    QString getDeletePath() const override;
    QString getTypeName() const override;
    bool parse(const QJsonObject &object) override;
    QJsonObject collect(IConnector::SendType type) const override;
    // Takes the other schedule's bag, flags and errors but keeps its own "default"; the
    // items stay as they are.
    void set(const IProperties *other) override;

    QString getUID() const;
    QString getName() const;
    void setName(const QString &name);
    int getTDOAVersion() const;
    void setTDOAVersion(int version);

    const QList<TDOAScheduleItem *> &getItems() const { return m_items; }
    // Appends the item and makes the schedule its parent (and owner).
    void appendItem(TDOAScheduleItem *item);
    // Takes the first occurrence out of the list; the item is neither destroyed nor re-parented.
    void removeItem(TDOAScheduleItem *item);
    void clearItems();

    // A schedule an automatic run makes, until the user keeps it: shown and edited as any
    // other, but no work to recover, so the auto-save leaves it out. Not stored, not copied.
    bool isProvisional() const { return m_provisional; }
    void setProvisional(bool provisional) { m_provisional = provisional; }

    TDOAScheduleItem *getCurrentItem() const { return m_currentItem; }
    void setCurrentItem(TDOAScheduleItem *item) { m_currentItem = item; }

    // The legacy object form {"tdoa": {"schedule_contents", "schedule_name"}}.
    bool parse1(const QJsonObject &object);
    // Appends the connectors of a text form after the existing ones; always true.
    bool parseCSV(const QString &text);
    // The text form: a "#version" line, then one "index,row" line per connector, joined by
    // line feeds, without a line end after the last line.
    QString collectCSV() const;

    // Clears the schedule's flags (unless it is flagged deleted) and its items' flags.
    void clearChangedFlags();

    // The slot text for a new connector of the given dimension.
    QString getNewSlot(int tdoaVersion, int dimension) const;
    // The highest slot number (0 for an empty schedule) and, through section, the highest
    // section letter among the connectors at that number.
    int getMaxNumber(QChar *section = nullptr) const;

    // Renumbers the connectors for another TDOA version.
    void convertSchedule(int tdoaVersion);
    void convertSchedule_1to2();
    void convertSchedule_2to1();
    void convertSchedule_1to1() {}
    void convertSchedule_2to2() {}

    // Appends copies of the other schedule's connectors between pairs of anchors that this
    // schedule does not join yet (in either direction); slots are kept as they are.
    void merge(const TDOASchedule *other);
    // Whether a connector joins the item's two anchors, in either direction.
    bool hasItem(const TDOAScheduleItem *item) const;

private:
    void copyItemsFrom(const TDOASchedule &source);

    QList<TDOAScheduleItem *> m_items;
    TDOAScheduleItem *m_currentItem = nullptr;
    bool m_provisional = false;
};

Q_DECLARE_METATYPE(TDOASchedule *)
