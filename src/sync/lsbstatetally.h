#pragma once

#include "document/tdoasettings.h"
#include "sync/lsb.h"

#include <QHash>
#include <QMap>
#include <QString>

class Anchor;
class Document;

// The location-service state of a project kept anchor by anchor, so that a window which
// hears of every node report re-evaluates only the anchor reported on. What it gives
// always equals LSB::calcLsbState over the same anchors and settings.
class LsbStateTally
{
public:
    LsbStateTally();

    // Evaluates every anchor of the document afresh.
    void reset(Document *document, const TDOASettings &settings);
    // Evaluates one anchor again. False when the anchor was not among those counted at the
    // last reset (a new anchor): the caller then resets.
    bool update(const Anchor *anchor);
    // Whether the settings evaluate anchors as those of the last reset did.
    bool evaluatesAlike(const TDOASettings &settings) const;

    LSB::eLsbState state() const;
    int running() const { return m_running; }
    int missing() const { return m_missing; }
    // The mismatch lines in anchor order, each after a line break, as calcLsbState gives them.
    QString message() const;
    // Changes whenever a mismatch line comes, goes or changes.
    int messageRevision() const { return m_messageRevision; }

private:
    struct Entry
    {
        int position = 0;
        LSB::AnchorState state;
    };

    void add(const Entry &entry, int sign);

    bool m_available = false;
    TDOASettings m_settings;
    QHash<const Anchor *, Entry> m_entries;
    QMap<int, QString> m_mismatches; // by anchor position
    int m_running = 0;
    int m_missing = 0;
    int m_messageRevision = 0;
};
