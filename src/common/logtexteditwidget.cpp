#include "common/logtexteditwidget.h"

#include "common/clock.h"

#include <QFont>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {
const int kMaximumLines = 10000;
}

LogTextEditWidget::LogTextEditWidget(QWidget *parent)
    : QTextEdit(parent),
      m_errorColor(QStringLiteral("#9B0000")),
      m_timeTemplate(QStringLiteral("hh:mm:ss"))
{
    document()->setMaximumBlockCount(kMaximumLines);
    // Queued even on the GUI thread: the widget is only ever changed from its event loop.
    connect(this, &LogTextEditWidget::Output, this, &LogTextEditWidget::onOutput, Qt::QueuedConnection);
}

LogTextEditWidget::~LogTextEditWidget() = default;

void LogTextEditWidget::error(const QString &text)
{
    emit Output(text, QFont::Bold, m_errorColor);
}

void LogTextEditWidget::warning(const QString &text)
{
    emit Output(text, QFont::Normal, m_errorColor);
}

void LogTextEditWidget::message(const QString &text)
{
    emit Output(text, QFont::Normal, QColor(Qt::blue));
}

void LogTextEditWidget::debug(const QString &text)
{
    emit Output(text, QFont::Normal, QColor(Qt::black));
}

void LogTextEditWidget::setTimeTemplate(const QString &timeTemplate)
{
    QMutexLocker locker(&m_mutex);
    m_timeTemplate = timeTemplate;
}

void LogTextEditWidget::onOutput(QString msg, int weight, QColor text)
{
    QMutexLocker locker(&m_mutex);
    QTextCharFormat format;
    format.setFontWeight(weight);
    format.setForeground(text);
    const QString line = QStringLiteral("%1: %2").arg(Clock::currentDateTime().toString(m_timeTemplate), msg);

    // Inserted as plain text: a logged text that happens to look like markup (a reply
    // body, a file name with "<") must show as it is.
    QScrollBar *bar = verticalScrollBar();
    const bool followEnd = !bar || bar->value() == bar->maximum();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (!document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line, format);
    if (followEnd && bar)
        bar->setValue(bar->maximum());
}

void LogTextEditWidget::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    // A text edit scrolls to its own cursor when first shown, and the first logged line
    // leaves that cursor at the line's end: with long lines the log would open scrolled to
    // the right, every time stamp cut off. It opens at the start of its lines.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}
