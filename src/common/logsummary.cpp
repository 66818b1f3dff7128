/*
 * Builds the summary phrase from the few kept texts and the total count.
 */
#include "common/logsummary.h"

QString LogSummary::listed() const
{
    QStringList items;
    // An 81-character item keeps 79, and the ellipsis makes 80.
    for (const QString &item : m_first)
        items.append(item.size() > kItemChars ? item.left(kItemChars - 1) + QChar(0x2026) : item);
    QString text = items.join(QStringLiteral(", "));
    if (m_count > m_first.size())
        text += tr(" and %Ln more", nullptr, m_count - int(m_first.size()));
    return text;
}
