#include "views/searchhighlighter.h"

#include <QTextDocument>

SearchHighlighter::SearchHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    m_format.setBackground(QBrush(Qt::yellow, Qt::SolidPattern));
    setDocument(nullptr);
}

QRegularExpression SearchHighlighter::searchText(const QString &text, bool caseSensitive, bool wholeWords)
{
    QString pattern = text;
    if (wholeWords && !text.isEmpty())
        pattern = QStringLiteral("(\\b") + text + QStringLiteral("\\b)");
    m_pattern = QRegularExpression(pattern, caseSensitive ? QRegularExpression::NoPatternOption
                                                          : QRegularExpression::CaseInsensitiveOption);
    if (m_pattern.pattern().isEmpty() || !m_pattern.isValid()) {
        // Detaching clears the painting of every block.
        setDocument(nullptr);
    } else {
        // The document that owns it: a view that changes documents moves it to the new one.
        if (!document())
            setDocument(qobject_cast<QTextDocument *>(parent()));
        rehighlight();
    }
    return m_pattern;
}

QRegularExpression SearchHighlighter::getPattern() const
{
    return m_pattern;
}

void SearchHighlighter::highlightBlock(const QString &text)
{
    // An empty pattern matches everywhere with zero length; an invalid one matches nothing.
    if (m_pattern.pattern().isEmpty() || !m_pattern.isValid())
        return;
    QRegularExpressionMatchIterator it = m_pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 0)
            setFormat(match.capturedStart(), match.capturedLength(), m_format);
    }
}
