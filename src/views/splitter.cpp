#include "views/splitter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSplitterHandle>
#include <QTransform>

namespace {
const QString kArrowImage = QStringLiteral(":/images/shift_24.png");
const int kArrowMargin = 2;
}

Splitter::Splitter(QWidget *parent)
    : QSplitter(parent)
{
    connect(this, &QSplitter::splitterMoved, this, &Splitter::onSplitterMoved);
}

Splitter::~Splitter()
{
    disconnect(this, &QSplitter::splitterMoved, this, &Splitter::onSplitterMoved);
}

void Splitter::onSplitterMoved(int position, int index)
{
    Q_UNUSED(position)
    Q_UNUSED(index)
    updateHandle();
}

void Splitter::applySizes(const QList<int> &sizes)
{
    setSizes(sizes);
    updateHandle();
    setSizes(sizes);
}

void Splitter::applyDefaultSizes()
{
    if (m_defaultSizes.isEmpty())
        updateHandle();
    else
        applySizes(m_defaultSizes);
}

void Splitter::updateHandle()
{
    // The arrow sits on the handle between the first and the second pane, so only a
    // splitter with two panes or more can show it.
    const QList<int> paneSizes = sizes();
    const bool collapsed = count() >= 2 && paneSizes.contains(0);
    if (collapsed) {
        setHandleWidth(CollapsedHandleWidth);
        decorate();
    } else {
        undecorate();
        setHandleWidth(HandleWidth);
    }
}

void Splitter::decorate()
{
    // Once decorated the arrow keeps its direction until the pane is opened again.
    if (m_handleLayout)
        return;
    const bool firstCollapsed = sizes().value(0) == 0;
    qreal angle = 0;
    if (orientation() == Qt::Horizontal)
        angle = firstCollapsed ? 0 : 180;
    else
        angle = firstCollapsed ? 90 : 270;

    m_handleLayout = new QHBoxLayout;
    m_handleLayout->setAlignment(Qt::AlignCenter);
    m_handleLayout->setContentsMargins(kArrowMargin, kArrowMargin, kArrowMargin, kArrowMargin);
    auto *arrow = new QLabel;
    QTransform rotation;
    rotation.rotate(angle, Qt::ZAxis);
    arrow->setPixmap(QPixmap(kArrowImage).transformed(rotation, Qt::FastTransformation));
    m_handleLayout->addWidget(arrow);
    handle(1)->setLayout(m_handleLayout);
}

void Splitter::undecorate()
{
    if (!m_handleLayout)
        return;
    QSplitterHandle *decorated = handle(1);
    if (decorated) {
        const QList<QWidget *> descendants = decorated->findChildren<QWidget *>();
        // Deleting a widget deletes its own children: take only the direct ones.
        for (QWidget *widget : descendants) {
            if (widget->parentWidget() == decorated)
                delete widget;
        }
    }
    delete m_handleLayout.data();
    m_handleLayout = nullptr;
}
