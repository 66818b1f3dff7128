/*
 * Keeps totals over the anchors' states, so that one report costs one evaluation. reset() builds
 * the totals and remembers what each anchor put in; update() takes that anchor's old share out and
 * puts the new one in; state() and message() read only the totals. Everything is evaluated with
 * the settings of the last reset.
 */
#include "sync/lsbstatetally.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"

LsbStateTally::LsbStateTally() = default;

void LsbStateTally::reset(Document *document, const TDOASettings &settings)
{
    m_settings = settings;
    m_entries.clear();
    m_mismatches.clear();
    m_running = 0;
    m_missing = 0;
    ++m_messageRevision;
    m_available = document && !document->isLoadFromFile();
    if (!m_available)
        return;
    const QList<Anchor *> anchors = document->getNodesModel()->getAnchors();
    m_entries.reserve(anchors.size());
    int position = 0;
    for (const Anchor *anchor : anchors) {
        Entry entry;
        entry.position = position++;
        entry.state = LSB::anchorState(anchor, m_settings);
        add(entry, 1);
        m_entries.insert(anchor, entry);
    }
}

bool LsbStateTally::update(const Anchor *anchor)
{
    // With nothing tallied there is nothing to correct, and true spares the caller a useless
    // reset.
    if (!m_available)
        return true;
    const auto it = m_entries.find(anchor);
    if (it == m_entries.end())
        return false;
    const LSB::AnchorState state = LSB::anchorState(anchor, m_settings);
    // The old share must go out before the state is overwritten: an anchor turning from running to
    // missing takes m_running from 5 to 4, then m_missing from 0 to 1.
    add(it.value(), -1);
    if (state.mismatch != it->state.mismatch)
        ++m_messageRevision;
    it->state = state;
    add(it.value(), 1);
    return true;
}

void LsbStateTally::add(const Entry &entry, int sign)
{
    m_running += entry.state.running ? sign : 0;
    m_missing += entry.state.missing ? sign : 0;
    if (entry.state.mismatch.isEmpty())
        return;
    // Keyed by position, so equal lines of two anchors both stay.
    if (sign > 0)
        m_mismatches.insert(entry.position, entry.state.mismatch);
    else
        m_mismatches.remove(entry.position);
}

bool LsbStateTally::evaluatesAlike(const TDOASettings &settings) const
{
    return settings.getLSBVersion() == m_settings.getLSBVersion() && settings.getSFD() == m_settings.getSFD();
}

LSB::eLsbState LsbStateTally::state() const
{
    if (!m_available)
        return LSB::NotAvailable;
    return LSB::stateOf(m_running, m_missing, m_mismatches.size());
}

QString LsbStateTally::message() const
{
    QString text;
    for (const QString &line : m_mismatches)
        text += QLatin1Char('\n') + line;
    return text;
}
