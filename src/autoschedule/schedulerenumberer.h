#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class Document;
class TDOASchedule;
class TDOAScheduleItem;

// Gives the connectors of a schedule new slot numbers and sections so that no two adjacent
// connectors share a slot half. Every anchor gets a circle (at least the minimum radius, at
// least its longest connector); two anchors are adjacent when their circles overlap, two
// connectors when an end of one is adjacent to an end of the other. The connectors are then
// coloured greedily, colour i being slot i / 2, section 'A' for even i and 'B' for odd i;
// a 2D connector takes a whole slot (even colours only, no section). Version 1 of TDOA has
// no sections: there every colour is a whole slot (colour i is slot i, no section), so two
// connectors that must differ never end up folded into one number.
//
// Use: create() on the GUI thread (it reads the models), then run(radius); or, from a worker
// thread, calculate(radius) there and assignSlots() back on the GUI thread, since it writes
// the items. Only create() and assignSlots() touch items; everything else works on the
// records the renumberer holds. A renumberer serves one renumbering.
//
// A long calculation (thousands of anchors) stops at the step at hand once the stop check
// says so: calculate() then returns false and its result is incomplete, to be thrown away.
//
// Connectors whose anchor is missing or flagged deleted, whose dimension is not 0, 1 or 2,
// or whose "slot_no" or "dimension" is not a number are not coloured and keep their slot.
// The same records in the same order always give the same slots.
class ScheduleRenumberer : public QObject
{
    Q_OBJECT
public:
    struct Anchor
    {
        QString uid;
        int x = 0; // millimetres
        int y = 0;
        double radius = 0.0; // millimetres; set by calculateRadii
        int degree = 0;      // adjacent anchors; set by calculateDegrees
    };

    struct Connector
    {
        int dimension = 0;
        Anchor source;
        Anchor destination;
        TDOAScheduleItem *item = nullptr; // not owned; only create() and assignSlots() read it
        int degree = 0;
        int colour = 0;
        // Connectors are the same when they stand for the same item.
        bool operator==(const Connector &other) const { return item == other.item; }
    };

    // Two adjacent anchors by uid, the smaller first.
    struct AdjacentAnchors
    {
        AdjacentAnchors(const QString &a, const QString &b);
        QString first;
        QString second;
        bool operator==(const AdjacentAnchors &other) const
        {
            return first == other.first && second == other.second;
        }
    };

    // Reads the tables on the GUI thread: every anchor of the document (the current one when
    // null) not flagged deleted, and the connectors of the schedule (the document's selected
    // one when null) whose two anchors are among them; the schedule's TDOA version decides
    // between slot halves and whole slots. Null without a document.
    static std::unique_ptr<ScheduleRenumberer> create(TDOASchedule *schedule = nullptr,
                                                       Document *document = nullptr);
    // The record of an anchor bag: "uid", "loc_x" and "loc_y" rounded half up.
    static Anchor makeAnchor(const QString &uid, double xMm, double yMm);

    // Connectors standing for an item already listed are dropped.
    ScheduleRenumberer(const QHash<QString, Anchor> &anchors, const QList<Connector> &connectors);

    // 1 and below: whole slots without sections; above: slot halves (the default, version 2).
    void setTdoaVersion(int version) { m_wholeSlots = version <= 1; }
    bool hasWholeSlots() const { return m_wholeSlots; }

    // Asked between steps of the calculation, on its thread; true stops it.
    void setStopCheck(std::function<bool()> isStopped) { m_stopCheck = std::move(isStopped); }
    bool isStopped() const { return m_stopCheck && m_stopCheck(); }

    // calculate(radius), then assignSlots() unless it was stopped. Radius in metres.
    void run(int radius);
    // Everything but writing the items: radii, degrees, order and colours. Any thread.
    // False when the stop check stopped it: the colours are then incomplete.
    bool calculate(int radius);
    // Writes the coloured connectors' slots into their items. GUI thread for model items.
    void assignSlots();
    // Drops the connectors whose item is not among items (a schedule edited since create()).
    void retainItems(const QList<TDOAScheduleItem *> &items);

    // The steps of calculate(), in order; the long ones end early once stopped.
    void calculateRadii(int radius);
    void calculateDegrees();
    void sortConnectors();
    void doRenumbering();

    static double distance(const Anchor &a, const Anchor &b);
    bool isAdjacent(const Connector &a, const Connector &b) const;
    // The connectors of list that are adjacent to none of others, in order.
    QList<Connector> removeAdjacent(const QList<Connector> &list, const QList<Connector> &others) const;
    // The largest maximal independent set over the candidates (the earliest start on a tie),
    // its connectors given the colour.
    QList<Connector> coloringAlgorithm(const QList<Connector> &candidates, int colour) const;
    // start, then greedily in list order every connector adjacent to none taken so far.
    QList<Connector> findMaximallyIndependentSet(Connector start, QList<Connector> list) const;

    const QHash<QString, Anchor> &getAnchors() const { return m_anchors; }
    // Before doRenumbering: the connectors to colour; after: those coloured, in order.
    const QList<Connector> &getConnectors() const { return m_connectors; }
    const QSet<AdjacentAnchors> &getAdjacent() const { return m_adjacent; }

signals:
    // total: connectors to colour when colouring began; done: coloured so far.
    void Updated(int total, int done);

private:
    QHash<QString, Anchor> m_anchors;
    QList<Connector> m_connectors;
    QSet<AdjacentAnchors> m_adjacent;
    bool m_wholeSlots = false;
    std::function<bool()> m_stopCheck;
};

uint qHash(const ScheduleRenumberer::AdjacentAnchors &pair, uint seed = 0);
