#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class QScrollArea;
class QToolButton;

// Makes one ribbon page scroll sideways when it is wider than the window. It takes over
// the page's layout: the groups move into a scroll area without scroll bars, flanked by
// two arrow buttons that show only while there is more of the page in their direction.
// An arrow scrolls at most a page, and so that the button its edge cut shows whole.
class ToolBarRibbon : public QWidget
{
    Q_OBJECT
public:
    // Wraps the page's content; the ribbon widget becomes the page's only item.
    explicit ToolBarRibbon(QWidget *page);

    // Shows each arrow exactly when the page can scroll that way.
    void updateButtons();

public slots:
    void onValueChanged(int value);
    void onRangeChanged(int minimum, int maximum);
    void onClickLeftButton();
    void onClickRightButton();

private:
    // Room left beside a button brought whole into view by an arrow.
    static constexpr int kButtonMargin = 6;
    // Where the page's buttons lie, from their left to their right edge on the page, in
    // order from the left.
    QList<QPair<int, int>> buttonSpans() const;

    QScrollArea *m_scrollArea = nullptr;
    QToolButton *m_leftButton = nullptr;
    QToolButton *m_rightButton = nullptr;
};
