#pragma once

#include "document/iproperties.h"

#include <QChar>
#include <QString>
#include <QVariant>

// One connector of a TDOA schedule: a directed link from a source anchor to a destination
// anchor, the sync slot it runs in (a number and, under TDOA version 2, a section letter
// for connectors of dimension 0 and 1), the positioning dimension it serves, a boundary
// flag and a margin.
//
// Everything lives in the property bag:
//   "src_uid", "dst_uid"  anchor uids (equal for a single-anchor connector)
//   "src_mac", "dst_mac"  node MACs, only on connectors reported by the nodes
//   "slot_no"             slot number; absent while the connector has no slot
//   "slot_sect"           section letter 'A'/'B' (a QChar, or its code as an integer)
//   "dimension"           0, 1 or 2
//   "edge_type"           boundary flag, 0 or 1
//   "margin"              millimetres
// The schedule view adds "item_kind" and "alive" to the connectors it shows.
class TDOAScheduleItem : public IProperties
{
public:
    // A new connector takes its dimension from m_defaultDimension (1 or 2); one-dimensional
    // connectors start with a 3 m margin, the others with none. It has no slot.
    explicit TDOAScheduleItem(IProperties *parent = nullptr);

    // The largest slot number a row of each TDOA version carries.
    static constexpr int MaxSlotV1 = 127;
    static constexpr int MaxSlotV2 = 254;
    // The largest margin a row or report carries: 127 quarter metres under version 1,
    // 255 under version 2.
    static constexpr int MaxMarginMmV1 = 31750;
    static constexpr int MaxMarginMmV2 = 63750;

    QString getTypeName() const override;

    // Values above 2 store 2, values below 1 are ignored.
    static void setDefaultDimension(int dimension);
    static int m_defaultDimension;

    int getDimension() const;

    bool hasSlot() const;
    int getSlotNumber() const;
    void setSlotNumber(int number);
    QChar getSlotSection() const;
    // Stores the character as given, the null character included.
    void setSlotSection(QChar section);
    // The slot as text: the number followed by the section letter when there is one
    // ("12", "12A"); empty when the connector has neither.
    QString getSlot() const;
    // Reads a slot text; always stores both the number and the section. A number too long
    // for an integer is stored as the largest slot a row carries, with a warning.
    void setSlot(const QString &slot);

    static int parseSlotNumber(const QString &slot);
    static QChar parseSlotSection(const QString &slot);
    static QString collectSlot(int number, QChar section);
    // A stored section (character, character code or text) as a character.
    static QChar toSection(const QVariant &value);

    // A margin given in metres as whole millimetres, halves rounded upwards. Metres beyond
    // what a millimetre count holds give the largest version-1 margin with their sign, and
    // a value that is no number gives no margin (0); both log a warning naming the
    // connector, e.g. "a -> b".
    static int marginMmFromMetres(double metres, const QString &connector);
    // "a -> b": the connector as warnings name it.
    QString connectorText() const;
    // Logs that a field of the connector held a value out of range and what is kept instead.
    static void warnOutOfRange(const QString &connector, const QString &field, const QString &value,
                               const QString &stored);

    bool isValid() const;

    // A connector from an anchor to itself has dimension 0; one between two anchors has
    // at least dimension 1. Nothing changes while the source is unknown.
    void fixDimension();
    // Version 2: two-dimensional connectors carry no section, the others carry 'A' or 'B'.
    // Version 1: no section at all.
    void fixSection(int tdoaVersion);

    // Reverses the connector (source and destination uids and MACs).
    void swap();

    // The rows of the schedule's text form. The readers take the whole line, whose first
    // field (the row index) they ignore; they return false for a line too short to hold a
    // connector and then store nothing.
    bool parse1(const QString &line);
    QString collect1() const;
    bool parse2(const QString &line);
    QString collect2() const;

private:
    // Logs a warning naming the connector when its slot or margin does not fit the row
    // format and is written clamped.
    void warnIfClamped(int maxSlot, int maxMarginSteps) const;
};

Q_DECLARE_METATYPE(TDOAScheduleItem *)
