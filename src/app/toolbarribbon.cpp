/*
 * Rehouses a ribbon page's items in a scroll area once, at construction, and is then driven by
 * that area's horizontal scroll bar. An arrow click only sets the bar's value; the bar's signals
 * lead back to updateButtons, which decides from value and range which arrows show. A shown or
 * hidden arrow changes the view's width, and so the range, which runs the same update again. The
 * click handlers measure the buttons afresh each time, so groups may change size or visibility
 * between clicks.
 */
#include "app/toolbarribbon.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {
// Has no parent yet; the outer layout in the constructor gives it one. It stays hidden until
// updateButtons finds something to scroll to.
QToolButton *arrowButton(QChar arrow)
{
    auto *button = new QToolButton;
    button->setText(QString(arrow));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    button->setStyleSheet(QStringLiteral("background-color: white;"));
    button->hide();
    return button;
}
}

ToolBarRibbon::ToolBarRibbon(QWidget *page)
    : QWidget(nullptr)
{
    QLayout *pageLayout = page->layout();
    if (!pageLayout)
        pageLayout = new QHBoxLayout(page);

    // The groups and spacers move over in their order, keeping their stretch and alignment.
    auto *content = new QWidget;
    auto *contentLayout = new QHBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *pageBox = qobject_cast<QBoxLayout *>(pageLayout);
    // Taking item 0 moves the others down, so index 0 is the next item each time, and its stretch
    // must be read before it is taken.
    while (pageLayout->count() > 0) {
        const int stretch = pageBox ? pageBox->stretch(0) : 0;
        QLayoutItem *item = pageLayout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            const Qt::Alignment alignment = item->alignment();
            // addWidget makes a new item for the widget, so the taken one is deleted, after its
            // alignment was read. Layouts and spacers are items themselves and move as they are.
            delete item;
            contentLayout->addWidget(widget, stretch, alignment);
        } else if (QLayout *layout = item->layout()) {
            contentLayout->addLayout(layout, stretch);
        } else {
            contentLayout->addItem(item);
            contentLayout->setStretch(contentLayout->count() - 1, stretch);
        }
    }

    m_scrollArea = new QScrollArea;
    // The content fills a wider view but does not shrink below its minimum size; that excess gives
    // the hidden bar its range.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidget(content);

    m_leftButton = arrowButton(QChar(0x25C4));
    m_rightButton = arrowButton(QChar(0x25BA));

    auto *outer = new QHBoxLayout;
    outer->setContentsMargins(0, 4, 0, 0);
    outer->addWidget(m_leftButton);
    outer->addWidget(m_scrollArea);
    outer->addWidget(m_rightButton);
    setLayout(outer);
    pageLayout->addWidget(this);

    updateButtons();

    QScrollBar *bar = m_scrollArea->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ToolBarRibbon::onValueChanged);
    connect(bar, &QScrollBar::rangeChanged, this, &ToolBarRibbon::onRangeChanged);
    connect(m_leftButton, &QToolButton::clicked, this, &ToolBarRibbon::onClickLeftButton);
    connect(m_rightButton, &QToolButton::clicked, this, &ToolBarRibbon::onClickRightButton);
}

void ToolBarRibbon::updateButtons()
{
    const QScrollBar *bar = m_scrollArea->horizontalScrollBar();
    // With a range of 0 to 300, value 0 shows only the right arrow and 300 only the left; an empty
    // range shows neither.
    m_leftButton->setVisible(bar->minimum() < bar->value());
    m_rightButton->setVisible(bar->value() < bar->maximum());
}

void ToolBarRibbon::onValueChanged(int value)
{
    Q_UNUSED(value)
    updateButtons();
}

void ToolBarRibbon::onRangeChanged(int minimum, int maximum)
{
    Q_UNUSED(minimum)
    Q_UNUSED(maximum)
    updateButtons();
}

QList<QPair<int, int>> ToolBarRibbon::buttonSpans() const
{
    QList<QPair<int, int>> spans;
    QWidget *content = m_scrollArea->widget();
    if (!content)
        return spans;
    for (const QAbstractButton *button : content->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(content))
            continue;
        // Content coordinates do not move with scrolling: the view shows them from the bar's value
        // to that value plus the viewport's width.
        const int left = button->mapTo(content, QPoint(0, 0)).x();
        spans.append({left, left + button->width()});
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// A whole page's width at a time would leave a button that the edge cuts cut at the other edge
// after the step, never seen whole: each step ends where the button cut by the edge, or the
// first one beyond it, shows whole, and goes no further than a page.
void ToolBarRibbon::onClickLeftButton()
{
    QScrollBar *bar = m_scrollArea->horizontalScrollBar();
    const int value = bar->value();
    // Off the end of the page the right arrow shows again, and takes its width off the view.
    int width = m_scrollArea->viewport()->width();
    if (m_rightButton->isHidden())
        width -= m_rightButton->sizeHint().width() + qMax(0, layout()->spacing());
    int target = value - bar->pageStep();
    const QList<QPair<int, int>> spans = buttonSpans();
    // Example: value 500, width 400, a button from 450 to 530. The page step gives 100, the button
    // 530 + 6 - 400 = 136; the larger wins, and the view then ends 6 past the button.
    for (auto span = spans.crbegin(); span != spans.crend(); ++span) {
        if (span->first < value) {
            target = qMax(target, span->second + kButtonMargin - width);
            break;
        }
    }
    // A button wider than the view can give a target at or right of the current value; a plain
    // page step keeps the arrow moving left.
    if (target >= value)
        target = value - bar->pageStep();
    bar->setValue(qMax(target, bar->minimum()));
}

void ToolBarRibbon::onClickRightButton()
{
    QScrollBar *bar = m_scrollArea->horizontalScrollBar();
    const int value = bar->value();
    const int width = m_scrollArea->viewport()->width();
    int target = value + bar->pageStep();
    for (const QPair<int, int> &span : buttonSpans()) {
        // Example: value 0, width 400, a button from 380 to 450: the target is 374 instead of 400.
        // The button is aligned to the left edge, so the width a newly shown left arrow takes does
        // not shift it.
        if (span.second > value + width) {
            target = qMin(target, span.first - kButtonMargin);
            break;
        }
    }
    if (target <= value)
        target = value + bar->pageStep();
    bar->setValue(qMin(target, bar->maximum()));
}
