#pragma once

#include <QList>
#include <QPointer>
#include <QSplitter>

class QHBoxLayout;

// A two-pane splitter that shows where a pane was folded away: while a pane has size 0
// the handle between the panes widens and carries an arrow pointing into the folded pane,
// so that the user can find it and drag it open. It also keeps the pane sizes its owner
// restores on a default-layout command.
//
// Dragging the handle updates the decoration by itself; an owner that sets sizes or
// restores a state calls updateHandle() afterwards, since those emit no splitterMoved.
class Splitter : public QSplitter
{
public:
    static constexpr int CollapsedHandleWidth = 28;
    static constexpr int HandleWidth = 6;

    explicit Splitter(QWidget *parent = nullptr);
    ~Splitter() override;

    void updateHandle();
    // Sets the pane sizes and redraws the handle. A folded pane's handle is wider: once it
    // narrows, the space it leaves is shared in the same proportion.
    void applySizes(const QList<int> &sizes);
    // Back to the default sizes when the owner gave some; the handle is redrawn either way.
    void applyDefaultSizes();
    void onSplitterMoved(int position, int index);

    void setDefaultSizes(const QList<int> &sizes) { m_defaultSizes = sizes; }
    QList<int> defaultSizes() const { return m_defaultSizes; }

private:
    void decorate();
    void undecorate();

    // The layout carrying the arrow on handle 1; null while the handle is plain (or once
    // the handle it sat on is gone).
    QPointer<QHBoxLayout> m_handleLayout;
    QList<int> m_defaultSizes;
};
