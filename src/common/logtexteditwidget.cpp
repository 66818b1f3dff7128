#include "common/logtexteditwidget.h"

#include <QFont>
#include <QLocale>
#include <QScrollBar>

LogTextEditWidget::LogTextEditWidget(QWidget *parent)
    : QTextEdit(parent),
      m_errorColor(QStringLiteral("#9B0000")),
      m_feed(new BoundedTextFeed(this, document(), this))
{
    m_feed->setTimeTemplate(QStringLiteral("hh:mm:ss"));
    m_feed->setCollapseRepeats(true);
    m_feed->setLeftOutNotice(
        [](qint64 count) {
            return tr("(%Ln lines not shown here: they came faster than the log could show them)", nullptr, int(count));
        },
        QFont::Normal, QColor(Qt::blue).rgba());
    m_clock.start();
}

LogTextEditWidget::~LogTextEditWidget() = default;

void LogTextEditWidget::error(const QString &text)
{
    onOutput(text, QFont::Bold, m_errorColor);
}

void LogTextEditWidget::warning(const QString &text)
{
    onOutput(text, QFont::Normal, m_errorColor);
}

void LogTextEditWidget::message(const QString &text)
{
    onOutput(text, QFont::Normal, QColor(Qt::blue));
}

void LogTextEditWidget::debug(const QString &text)
{
    onOutput(text, QFont::Normal, QColor(Qt::black));
}

void LogTextEditWidget::diagnostic(const QString &text)
{
    Q_UNUSED(text)
}

void LogTextEditWidget::setTimeTemplate(const QString &timeTemplate)
{
    m_feed->setTimeTemplate(timeTemplate);
}

int LogTextEditWidget::pendingLines() const
{
    return m_feed->pendingLines();
}

void LogTextEditWidget::onOutput(const QString &msg, int weight, const QColor &text)
{
    m_feed->append(msg, weight, text.rgba());
}

void LogTextEditWidget::paintEvent(QPaintEvent *event)
{
    const qint64 startNs = m_clock.nsecsElapsed();
    QTextEdit::paintEvent(event);
    m_feed->addPaintTime(m_clock.nsecsElapsed() - startNs);
}

void LogTextEditWidget::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    // A text edit scrolls to its own cursor when first shown, and the first logged line
    // leaves that cursor at the line's end: with long lines the log would open scrolled to
    // the right, every time stamp cut off. It opens at the start of its lines.
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}
