#include "graphics/graphicsview.h"

#include "app/actionmanager.h"
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/document.h"
#include "document/floorplan.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoascheduleitem.h"
#include "document/trackableobject.h"
#include "graphics/graphicsanchoritem.h"
#include "graphics/graphicsnodelabel.h"
#include "graphics/graphicspinitem.h"
#include "graphics/graphicsscene.h"
#include "graphics/graphicsscheduleitem.h"
#include "graphics/graphicstrackitem.h"
#include "views/anchoreditdialog.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QElapsedTimer>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <private/qgraphicsscene_p.h>
#include <private/qobject_p.h>

#include <cmath>

namespace {
const QString kDragMode = QStringLiteral("drag_mode");
const QString kCurrentScale = QStringLiteral("current_scale");
const QString kImageScale = QStringLiteral("image_scale");
const QString kImageOffsetX = QStringLiteral("image_offset_x");
const QString kImageOffsetY = QStringLiteral("image_offset_y");
constexpr int kScrollDragMode = 1;
constexpr int kSelectionDragMode = 2;
constexpr int kJoystickTickMs = 30;
// A step search that has not settled by then never will for a usable scale.
constexpr int kGridStepRounds = 40;

// The drag mode in force when a drawing action blocked the rubber band, shared by every
// view; -1 while nothing was blocked.
int s_blockedDragMode = -1;

QToolButton *overlayButton(QWidget *parent, const QString &name, const QString &tip, const QString &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoFillBackground(false);
    button->setMinimumSize(40, 40);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(tip);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    return button;
}

// + 0.0: the origin line reads "0" from either side, never "-0".
QString gridLabel(double metres)
{
    return QString::number(metres + 0.0, 'g', 6);
}
// The badge pin's caption keeps within what the view shows of the plan.
void placePinCaption(const GraphicsScene *scene)
{
    if (GraphicsPinItem *pin = scene ? scene->getPinItem() : nullptr)
        pin->placeCaption();
}
} // namespace

GraphicsView::GraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    const QColor gridColour(116, 165, 204);
    QColor minorColour = gridColour;
    minorColour.setAlpha(64);
    m_minorPen = QPen(minorColour, 1, Qt::SolidLine);
    m_labelledPen = QPen(gridColour, 1, Qt::SolidLine);
    m_majorPen = QPen(gridColour, 3, Qt::SolidLine);
    for (QPen *pen : {&m_minorPen, &m_labelledPen, &m_majorPen})
        pen->setCosmetic(true);

    // The readout follows the mouse without a button held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    m_scene = new GraphicsScene(this);
    setScene(m_scene);
    // The scene puts the picture back at the plan's offsets right after announcing a move:
    // the plan must hold the new offsets by then.
    connect(m_scene, &GraphicsScene::ImageOffsetChanged, this, &GraphicsView::onImageOffsetChanged,
            Qt::DirectConnection);
    connect(m_scene, &GraphicsScene::ImageScaleChanged, this, &GraphicsView::onImageScaleChanged);
    connect(this, &QGraphicsView::rubberBandChanged, this, &GraphicsView::onRubberBandChanged);
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);

    QToolButton *fitButton =
        overlayButton(this, QStringLiteral("btnFit"), tr("Fit"), QStringLiteral(":/images/icon_fit.png"));
    connect(fitButton, &QToolButton::clicked, this, &GraphicsView::onFit);
    m_scrollButton = overlayButton(this, QStringLiteral("btnScrollDragMode"), tr("Scroll drag mode"),
                                   QStringLiteral(":/images/icon_openhand.png"));
    m_selectionButton = overlayButton(this, QStringLiteral("btnSelectionDragMode"), tr("Selection drag mode"),
                                      QStringLiteral(":/images/icon_arrows.png"));
    for (QToolButton *button : {m_scrollButton, m_selectionButton}) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
    }
    m_scrollButton->setChecked(true);
    connect(m_scrollButton, &QToolButton::clicked, this, &GraphicsView::onScrollDragMode);
    connect(m_selectionButton, &QToolButton::clicked, this, &GraphicsView::onSelectDragMode);

    m_zoomSlider = new QSlider(Qt::Vertical, this);
    m_zoomSlider->setObjectName(QStringLiteral("sliderZoomJoystick"));
    m_zoomSlider->setRange(1, ZoomJoystickRange);
    m_zoomSlider->setValue(ZoomJoystickNeutral);
    m_zoomSlider->setMaximumHeight(250);
    m_joystickTimer = new QTimer(this);
    m_joystickTimer->setObjectName(QStringLiteral("zoomJoystickTimer"));
    m_joystickTimer->setInterval(kJoystickTickMs);
    m_joystickTimer->start();
    connect(m_joystickTimer, &QTimer::timeout, this, &GraphicsView::slotOnZoomJoystickSliderMoved);
    connect(m_zoomSlider, &QSlider::sliderReleased, this, &GraphicsView::slotOnZoomJoystickSliderReleased);
    connect(m_zoomSlider, &QSlider::sliderPressed, this, &GraphicsView::slotOnZoomJoystickSliderPressed);

    auto *readout = new QFrame(this);
    m_readout = readout;
    readout->setObjectName(QStringLiteral("frameCursorPosition"));
    readout->setFrameShape(QFrame::Box);
    auto *readoutLayout = new QHBoxLayout(readout);
    readoutLayout->addWidget(new QLabel(tr("X,Y (m):"), readout));
    m_cursorLabel = new QLabel(QStringLiteral("0.000, 0.000"), readout);
    m_cursorLabel->setObjectName(QStringLiteral("labelCursorPosition"));
    m_cursorLabel->setMinimumWidth(80);
    readoutLayout->addWidget(m_cursorLabel);

    // The controls float over the canvas: buttons and readout along the top, the joystick
    // below the buttons.
    auto *layout = new QVBoxLayout(this);
    // The overlay never sets how small the workspace may make the canvas.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(20, 10, 20, 20);
    auto *topRow = new QHBoxLayout;
    m_topRow = topRow;
    topRow->addWidget(fitButton);
    topRow->addSpacing(14);
    topRow->addWidget(m_scrollButton);
    topRow->addWidget(m_selectionButton);
    topRow->addStretch();
    topRow->addWidget(readout);
    layout->addLayout(topRow);
    // Empty but where the view is too narrow for the readout beside the buttons.
    m_readoutRow = new QHBoxLayout;
    m_readoutRow->addStretch();
    layout->addLayout(m_readoutRow);
    auto *sliderRow = new QHBoxLayout;
    sliderRow->addSpacing(10);
    sliderRow->addWidget(m_zoomSlider);
    sliderRow->addStretch();
    layout->addLayout(sliderRow);
    layout->addStretch();

    setAcceptDrops(true);
    connect(m_scene, &GraphicsScene::SceneRefreshed, this, &GraphicsView::onSceneRefreshed);
    connect(m_scene, &QGraphicsScene::sceneRectChanged, this, &GraphicsView::onSceneRectChanged);
}

// ---------------------------------------------------------------------------------------
// Binding

QAction *GraphicsView::bindPlanAction(QAction *known, const char *name, void (GraphicsView::*slot)(bool))
{
    QAction *action = known ? known : ActionManager::getInstance()->findAction(QString::fromLatin1(name));
    if (!action)
        return nullptr;
    action->setChecked(false);
    action->setEnabled(false);
    if (!known)
        connect(action, &QAction::toggled, this, slot);
    return action;
}

void GraphicsView::setDocument(Document *document)
{
    m_document = document;

    ActionManager *actions = ActionManager::getInstance();
    for (const char *name : {"action_coverage_insert_shape", "action_diagram_create_item"}) {
        if (QAction *action = actions->findAction(QString::fromLatin1(name)))
            connect(action, &QAction::toggled, this, &GraphicsView::onBlockRubberBand, Qt::UniqueConnection);
    }
    m_imageEditorAction =
        bindPlanAction(m_imageEditorAction, "action_image_editor", &GraphicsView::onFloorplanImageEditor);
    m_zoomRulerAction = bindPlanAction(m_zoomRulerAction, "action_zoom_ruller", &GraphicsView::onZoomRuller);

    m_scene->setDocument(document);
    m_scene->setFloorPlan(nullptr);
    m_floorPlan = nullptr;
}

void GraphicsView::setFloorPlan(FloorPlan *plan)
{
    const bool hasImage = plan && !plan->getImageData().isNull();
    for (QAction *action : {m_imageEditorAction, m_zoomRulerAction}) {
        if (!action)
            continue;
        action->setChecked(false);
        action->setEnabled(hasImage);
    }

    m_floorPlan = plan;
    m_scene->setFloorPlan(plan);
    // A plan opens within its own rectangle, wherever the last one was zoomed under the pointer.
    setViewRect(QRectF());

    if (!plan)
        return;
    // A stored zoom that is no zoom (0, negative, not finite) is dropped for a fit.
    const double stored = plan->getDouble(kCurrentScale, 0);
    if (plan->contains(kCurrentScale) && std::isfinite(stored) && stored > 0)
        scaleView(stored);
    else
        onFit();
}

void GraphicsView::refresh()
{
    m_scene->refresh(true);
    const bool hasImage = m_floorPlan && !m_floorPlan->getImageData().isNull();
    for (QAction *action : {m_imageEditorAction, m_zoomRulerAction}) {
        if (action)
            action->setEnabled(hasImage);
    }
}

void GraphicsView::setMode(eAppMode mode)
{
    const bool entersWinloc = mode == eWinlocMode && m_mode != eWinlocMode;
    const bool leavesWinloc = mode != eWinlocMode && m_mode == eWinlocMode;
    if (entersWinloc) {
        m_winlocEntryPlan = m_floorPlan;
        m_winlocEntryScale = m_scene->scale();
        m_winlocEntryCentre = mapToScene(viewport()->rect().center());
    }
    m_mode = mode;
    m_scene->setMode(mode);
    refresh();
    // The localisation fits the plan to its results; leaving it brings back the zoom and the
    // place the plan was shown at before, unless another plan is shown meanwhile.
    if (leavesWinloc && m_floorPlan && m_floorPlan == m_winlocEntryPlan && m_winlocEntryScale > 0) {
        scaleView(m_winlocEntryScale);
        centerOn(m_winlocEntryCentre);
    }
    if (leavesWinloc)
        m_winlocEntryPlan = nullptr;
}

void GraphicsView::setSideBars(QWidget *horizontal, QWidget *vertical)
{
    if (horizontal)
        m_horizontalSideBar = horizontal;
    if (vertical)
        m_verticalSideBar = vertical;
}

// ---------------------------------------------------------------------------------------
// Zoom

void GraphicsView::scaleView(double factor)
{
    if (std::isnan(factor))
        return;
    factor = qBound(MinimumScale, factor, MaximumScale);
    setTransform(QTransform::fromScale(factor, factor));
    m_scene->setScale(factor);
    placePinCaption(m_scene);
    // Straight into the bag: the zoom is no edit of the plan.
    if (m_floorPlan)
        m_floorPlan->insert(kCurrentScale, factor);
}

bool GraphicsView::fitIntoRect(const QRectF &rect)
{
    if (!m_scene)
        return false;
    const QRect port = viewport()->geometry();
    scaleView(qMin(port.width() / rect.width(), port.height() / rect.height()));
    return true;
}

void GraphicsView::onFit()
{
    const QRectF rect = m_scene->calcSceneRect();
    const QRect port = viewport()->geometry();
    const double width = std::abs(rect.width());
    const double height = std::abs(rect.height());
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0) || port.isEmpty())
        return;
    m_scene->setSceneRect(rect);
    // Fitted, the view shows the plan's rectangle alone, centred.
    setViewRect(QRectF());
    scaleView(qMin(port.width() / width, port.height() / height));
}

void GraphicsView::onSceneRefreshed(bool fit)
{
    m_joystickHeld = false;
    if (fit)
        onFit();
}

void GraphicsView::wheelEvent(QWheelEvent *event)
{
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta < 0 || (delta > 0 && m_gridStep >= MinimumGridStep))
        zoomUnderPointer(event->position(), m_scene->scale() * std::pow(2.0, delta / 1000.0), event->buttons(),
                         event->modifiers());
    // The wheel zooms and never scrolls.
    event->accept();
}

void GraphicsView::zoomUnderPointer(const QPointF &pointer, double factor, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers modifiers)
{
    // Notch after notch under a pointer that stays put, the point kept is the one it was on at
    // the first: taken from the view anew at each notch, it would wander by the rounding of
    // the scroll each time.
    const QTransform shown = viewportTransform();
    const bool samePoint = m_zoomPointer.valid && m_zoomPointer.pointer == pointer && m_zoomPointer.shown == shown;
    const QPointF point = samePoint ? m_zoomPointer.point : shown.inverted().map(pointer);

    // The items under the pointer are looked up once, at the end: the zoom and each scroll
    // would each look them up on the way (with a button held Qt's own look-ups stay, so that a
    // drag goes on as it does).
    const bool lookUpOnce = isInteractive() && buttons == Qt::NoButton;
    if (lookUpOnce)
        setInteractive(false);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    scaleView(factor);
    showPointAt(point, pointer);
    setResizeAnchor(QGraphicsView::AnchorUnderMouse);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    if (lookUpOnce)
        setInteractive(true);
    // As Qt replays the pointer's last move after a zoom or scroll: a view the pointer never
    // moved over has none to replay.
    if (lookUpOnce && m_pointerSeen) {
        QMouseEvent move(QEvent::MouseMove, pointer, viewport()->mapToGlobal(pointer.toPoint()), Qt::NoButton, Qt::NoButton,
                         modifiers);
        QApplication::sendEvent(viewport(), &move);
    }
    m_zoomPointer = {true, pointer, point, viewportTransform()};
    putoutCursorPosition(viewportTransform().inverted().map(pointer));
}

void GraphicsView::showPointAt(const QPointF &point, const QPointF &at)
{
    // Twice at most: the first placing may bring or take away scroll bars, and the viewport
    // changes size with them.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize port = viewport()->size();
        const double zoom = transform().m11();
        if (!(zoom > 0) || port.isEmpty())
            return;
        // What the viewport shows with the point at its place, less half a pixel at each side
        // so that rounding never makes it wider than the viewport. Where it reaches beyond the
        // plan (a plan smaller than the window, or a point near its edge), the view may show
        // beyond the plan there: it would otherwise centre the plan, or stop at its edge.
        const double inset = 0.5 / zoom;
        const QRectF shown = QRectF(point - at / zoom, QSizeF(port) / zoom).adjusted(inset, inset, -inset, -inset);
        QRectF rect = m_scene->sceneRect().united(shown);
        // Across a side where all of it fits, the view centres it: centred on what is to be
        // shown, it shows that where it is to be.
        const QPointF middle = shown.center();
        const double halfWidth = qMax(middle.x() - rect.left(), rect.right() - middle.x());
        if (2 * halfWidth * zoom < port.width() - 0.5)
            rect = QRectF(middle.x() - halfWidth, rect.top(), 2 * halfWidth, rect.height());
        const double halfHeight = qMax(middle.y() - rect.top(), rect.bottom() - middle.y());
        if (2 * halfHeight * zoom < port.height() - 0.5)
            rect = QRectF(rect.left(), middle.y() - halfHeight, rect.width(), 2 * halfHeight);
        setViewRect(rect);
        QPointF drift = viewportTransform().map(point) - at;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(drift.x()));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(drift.y()));
        // Where the view centres what it may show, it places it in whole pixels from half the
        // viewport's width in whole pixels: the rectangle is moved by what that leaves.
        for (int round = 0; round < 2; ++round) {
            drift = viewportTransform().map(point) - at;
            const bool centredAcross = horizontalScrollBar()->minimum() == horizontalScrollBar()->maximum();
            const bool centredDown = verticalScrollBar()->minimum() == verticalScrollBar()->maximum();
            const QPointF shift(centredAcross ? qRound(drift.x()) : 0, centredDown ? qRound(drift.y()) : 0);
            if (shift.isNull())
                break;
            setViewRect(sceneRect().translated(shift / zoom));
        }
        if (viewport()->size() == port)
            return;
    }
}

void GraphicsView::setViewRect(const QRectF &rect)
{
    m_ownViewRect = !rect.isNull();
    setSceneRect(rect);
    placePinCaption(m_scene);
}

void GraphicsView::onSceneRectChanged(const QRectF &rect)
{
    // The axes and the border are drawn from the scene's rectangle.
    viewport()->update();
    // The view keeps what it shows and may show the whole of the plan's new rectangle.
    if (m_ownViewRect)
        setViewRect(rect.united(mapToScene(viewport()->rect()).boundingRect()));
}

void GraphicsView::slotOnZoomJoystickSliderMoved()
{
    if (!m_zoomSlider->underMouse() || !m_joystickHeld) {
        m_zoomSlider->setValue(ZoomJoystickNeutral);
        return;
    }
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    const int value = m_zoomSlider->value();
    const double scale = m_scene->scale();
    if (value > ZoomJoystickNeutral && m_gridStep >= MinimumGridStep)
        scaleView(scale * std::pow(1.006, value - ZoomJoystickNeutral));
    else if (value < ZoomJoystickNeutral)
        scaleView(scale * std::pow(1.012, value - ZoomJoystickNeutral));
}

void GraphicsView::slotOnZoomJoystickSliderReleased()
{
    m_zoomSlider->setValue(ZoomJoystickNeutral);
    m_joystickHeld = false;
}

void GraphicsView::slotOnZoomJoystickSliderClicked()
{
    m_zoomSlider->setValue(ZoomJoystickNeutral);
}

void GraphicsView::slotOnZoomJoystickSliderPressed()
{
    m_joystickHeld = true;
}

// ---------------------------------------------------------------------------------------
// Drag modes

void GraphicsView::setDragModeButtons()
{
    const bool scrolling = dragMode() == QGraphicsView::ScrollHandDrag;
    m_scrollButton->setChecked(scrolling);
    m_selectionButton->setChecked(!scrolling);
}

void GraphicsView::setCurrentDragMode()
{
    if (VornSetting::getInstance()->getInt(kDragMode, kScrollDragMode) == kSelectionDragMode) {
        m_selectionButton->setChecked(true);
        setDragMode(QGraphicsView::RubberBandDrag);
    } else {
        m_scrollButton->setChecked(true);
        setDragMode(QGraphicsView::ScrollHandDrag);
    }
}

void GraphicsView::onScrollDragMode()
{
    setDragMode(QGraphicsView::ScrollHandDrag);
    VornSetting *settings = VornSetting::getInstance();
    settings->insert(kDragMode, kScrollDragMode);
    settings->notifyChanged(kDragMode, kScrollDragMode);
}

void GraphicsView::onSelectDragMode()
{
    setDragMode(QGraphicsView::RubberBandDrag);
    VornSetting *settings = VornSetting::getInstance();
    settings->insert(kDragMode, kSelectionDragMode);
    settings->notifyChanged(kDragMode, kSelectionDragMode);
}

void GraphicsView::onBlockRubberBand(bool on)
{
    if (on) {
        s_blockedDragMode = dragMode();
        if (dragMode() == QGraphicsView::RubberBandDrag)
            setDragMode(QGraphicsView::ScrollHandDrag);
        m_selectionButton->setEnabled(false);
    } else {
        if (s_blockedDragMode >= 0 && s_blockedDragMode != dragMode())
            setDragMode(QGraphicsView::DragMode(s_blockedDragMode));
        m_selectionButton->setEnabled(true);
    }
    setDragModeButtons();
}

void GraphicsView::onRubberBandChanged(QRect rect, QPointF, QPointF)
{
    // Qt repaints where the band was and is as the style masks it, in the viewport's pixels; on
    // a screen whose pixel ratio is no whole number the band's outline reaches into device
    // pixels beyond that, which would keep a stale line of it. Its places are repainted with a
    // margin of a pixel's width and more round them.
    for (const QRect &band : {m_bandShown, rect}) {
        if (band.isValid())
            viewport()->update(band.adjusted(-2, -2, 2, 2));
    }
    m_bandShown = rect;
    const bool dragging = rect.left() <= rect.right() && rect.top() <= rect.bottom();
    viewport()->setCursor(dragging ? Qt::CrossCursor : Qt::ArrowCursor);
    if (m_scene)
        m_scene->setRubberBandRect(rect);
}

// ---------------------------------------------------------------------------------------
// Picture editor, scale line and new objects

void GraphicsView::onImageOffsetChanged(double x, double y)
{
    if (!m_floorPlan || !m_document)
        return;
    const double oldX = m_floorPlan->getDouble(kImageOffsetX, 0);
    if (oldX != x) {
        m_floorPlan->setImageOffsetX(x);
        m_document->updateObject(m_floorPlan, kImageOffsetX, oldX, x);
    }
    const double oldY = m_floorPlan->getDouble(kImageOffsetY, 0);
    if (oldY != y) {
        m_floorPlan->setImageOffsetY(y);
        m_document->updateObject(m_floorPlan, kImageOffsetY, oldY, y);
    }
}

void GraphicsView::onImageScaleChanged(double scale)
{
    if (m_floorPlan && m_document) {
        m_floorPlan->setImageScale(scale);
        m_document->updateObject(m_floorPlan, kImageScale, scale, scale);
        return;
    }
    if (m_floorPlan)
        m_floorPlan->setImageScale(scale);
    m_scene->refresh(false);
}

void GraphicsView::onFloorplanImageEditor(bool on)
{
    m_scene->setEditMode(on);
}

void GraphicsView::onZoomRuller(bool on)
{
    m_scene->showScaleItem(on);
}

void GraphicsView::onNewObject(bool checked)
{
    const QObject *from = sender();
    ItemType type = NoItemType;
    const auto follow = [&](const char *name, ItemType kind) {
        auto *button = findChild<QToolButton *>(QString::fromLatin1(name));
        if (!button)
            return;
        if (checked && from == button)
            type = kind;
        else
            button->setChecked(false);
    };
    follow("btnNewAnchor", AnchorItemType);
    follow("btnNewEdge", ScheduleItemType);
    m_scene->setNewObjectType(type);
}

// ---------------------------------------------------------------------------------------
// Widget events

void GraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_scene && (m_scene->isGlobalConnectorEditionModeEnabled() || m_scene->isConnectorAdditionModeEnabled())) {
        QGraphicsItem *drawn = m_scene->getNewObject();
        if (drawn && drawn->type() == ScheduleItemType) {
            auto *connector = static_cast<GraphicsScheduleItem *>(drawn);
            if (connector->getCurrentMode() == GraphicsScheduleItem::DestinationLoose) {
                connector->setDestPoint(mapToScene(event->pos()));
                connector->adjust();
            }
        }
    }
    m_pointerSeen = true;
    // The point a wheel zoom keeps is the one under a pointer that stays put.
    if (QPointF(event->pos()) != m_zoomPointer.pointer)
        m_zoomPointer.valid = false;
    putoutCursorPosition(mapToScene(event->pos()));
    QGraphicsView::mouseMoveEvent(event);
}

bool GraphicsView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        if (m_scene)
            m_scene->finishPendingMarkers();
        break;
    default:
        break;
    }
    return QGraphicsView::viewportEvent(event);
}

void GraphicsView::keyPressEvent(QKeyEvent *event)
{
    if (m_scene)
        m_scene->finishPendingMarkers();
    switch (event->key()) {
    case Qt::Key_Escape:
        m_scene->deleteNewObject();
        break;
    case Qt::Key_Backspace:
        // Control is the Command key on macOS.
        if (m_document && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            PlaceModel *places = m_document->getPlaceModel();
            if (auto *area = dynamic_cast<SubLocation *>(places->getCurrentPlace()))
                places->setCurrentObject(area->parent());
        }
        break;
    case Qt::Key_F5:
        m_scene->refresh(true);
        break;
    default:
        break;
    }
    QGraphicsView::keyPressEvent(event);
}

void GraphicsView::focusInEvent(QFocusEvent *event)
{
    // A node picker left open is dropped once the user comes back to the plan.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->parentWidget() && window->inherits("NodeEnumeratorTable")) {
            window->close();
            break;
        }
    }
    QGraphicsView::focusInEvent(event);
}

void GraphicsView::leaveEvent(QEvent *event)
{
    m_pointerSeen = false;
    m_zoomPointer.valid = false;
    m_cursorLabel->clear();
    QGraphicsView::leaveEvent(event);
}

void GraphicsView::resizeEvent(QResizeEvent *event)
{
    placeReadout();
    // Scroll bars that a wheel zoom brought or took away resize the viewport after the zoom:
    // the point it kept under the pointer stays there.
    const bool keepZoomPoint = m_zoomPointer.valid && m_zoomPointer.shown == viewportTransform();
    QGraphicsView::resizeEvent(event);
    if (keepZoomPoint) {
        showPointAt(m_zoomPointer.point, m_zoomPointer.pointer);
        m_zoomPointer.shown = viewportTransform();
        putoutCursorPosition(viewportTransform().inverted().map(m_zoomPointer.pointer));
    } else if (m_pointerSeen) {
        // The plan moved under a pointer that stayed put: the readout shows what is under it
        // now, not where it was before the resize.
        const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
        if (viewport()->rect().contains(pointer))
            putoutCursorPosition(mapToScene(pointer));
    }
    placePinCaption(m_scene);
    emit m_scene->RegroupNodes();
}

void GraphicsView::contextMenuEvent(QContextMenuEvent *event)
{
    m_scene->deleteNewObject();
    QList<QGraphicsItem *> selected = m_scene->selectedItems();
    QList<QGraphicsItem *> underCursor = GraphicsNodeLabel::actedOn(items(event->pos()));
    QMenu *menu = m_scene->initContextMenu(mapToScene(event->pos()), selected, underCursor);
    if (!menu)
        return;
    // An entry may close the window the view is in.
    const QPointer<GraphicsView> guard(this);
    menu->exec(event->globalPos());
    delete menu;
    if (guard)
        followPointerAfterPopup();
}

void GraphicsView::followPointerAfterPopup()
{
    // While a popup is open the plan sees no move of the pointer, and Qt's scene keeps what
    // was under it before as hovered: a marker stays enlarged and raised after its menu,
    // though the pointer left it to pick an entry. The plan is told where the pointer is now.
    const QPoint global = QCursor::pos();
    const QPoint pointer = viewport()->mapFromGlobal(global);
    if (viewport()->rect().contains(pointer) && !QApplication::activePopupWidget()) {
        QMouseEvent move(QEvent::MouseMove, pointer, global, Qt::NoButton, Qt::NoButton, QApplication::keyboardModifiers());
        QApplication::sendEvent(viewport(), &move);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport(), &leave);
    }
}

QString GraphicsView::nodeNeighbourText(const GraphicsNodeItem *item) const
{
    if (!item || !scene())
        return QString();
    QString trackables;
    QString anchors;
    QString bridges;
    const auto row = [](const QString &name, const QString &mac) {
        return QStringLiteral("<tr><td>") + name.toHtmlEscaped() + QStringLiteral(" (")
               + mac.right(5).toUpper().toHtmlEscaped() + QStringLiteral(")</td></tr>");
    };
    for (QGraphicsItem *other : m_scene->items(Qt::DescendingOrder)) {
        if (other == item || (other->type() != AnchorItemType && other->type() != TrackItemType))
            continue;
        const auto *node = dynamic_cast<const GraphicsNodeItem *>(other);
        if (!node || !nodesCollide(item, node))
            continue;
        if (other->type() == AnchorItemType) {
            const Anchor *anchor = static_cast<const GraphicsAnchorItem *>(other)->getAnchorData();
            if (!anchor)
                continue;
            const QString type = anchor->getString(QStringLiteral("type"));
            const QString text = row(anchor->getString(QStringLiteral("name")), anchor->getString(QStringLiteral("mac_address")));
            if (type == QLatin1String("ANCHOR"))
                anchors += text;
            else if (type == QLatin1String("BRIDGE"))
                bridges += text;
        } else if (const TrackableObject *trackable = static_cast<const GraphicsTrackItem *>(other)->getTrackData()) {
            trackables += row(trackable->getString(QStringLiteral("name")),
                              trackable->getString(QStringLiteral("mac_address")));
        }
    }
    if (trackables.isEmpty() && anchors.isEmpty() && bridges.isEmpty())
        return QString();

    QString text = QStringLiteral("</table><table><tr><td>_________________________________</td></tr>")
                   + QStringLiteral("<tr><td><center><b>") + tr("OVERLAPPED")
                   + QStringLiteral(":</b><center></td></tr>") + QStringLiteral("</table><table>");
    const auto section = [&text](const QString &label, const QString &rows) {
        if (!rows.isEmpty())
            text += QStringLiteral("<tr><td>") + label + QStringLiteral("</td><td><table>") + rows
                    + QStringLiteral("</table></td></tr>");
    };
    section(tr("TO/NAVIGATION: "), trackables);
    section(tr("WIN/ANCHOR: "), anchors);
    section(tr("WIN/BRIDGE: "), bridges);
    return text;
}

bool GraphicsView::nodesCollide(const GraphicsNodeBaseItem *a, const GraphicsNodeBaseItem *b) const
{
    if (!a || !b)
        return false;
    // The double just above 7.8, as the distance is compared in whole pixels.
    constexpr double overlap = 7.800000000000001;
    const QPoint pa = mapFromScene(a->scenePos());
    const QPoint pb = mapFromScene(b->scenePos());
    return QLineF(pa, pb).length() < overlap;
}

QGraphicsItem *GraphicsView::topItemAt(const QPoint &position, int kind, int otherKind) const
{
    for (QGraphicsItem *item : GraphicsNodeLabel::actedOn(items(position))) {
        if (item->type() == kind || item->type() == otherKind)
            return item;
    }
    return nullptr;
}

GraphicsAnchorItem *GraphicsView::getTopAnchorItemAt(const QPoint &position) const
{
    return dynamic_cast<GraphicsAnchorItem *>(topItemAt(position, AnchorItemType));
}

GraphicsScheduleItem *GraphicsView::getTopScheduleItemAt(const QPoint &position) const
{
    return dynamic_cast<GraphicsScheduleItem *>(topItemAt(position, ScheduleItemType));
}

GraphicsNodeItem *GraphicsView::getTopNodeItemAt(const QPoint &position) const
{
    return dynamic_cast<GraphicsNodeItem *>(topItemAt(position, AnchorItemType, TrackItemType));
}

// ---------------------------------------------------------------------------------------
// Connector gestures

GraphicsScheduleItem *GraphicsView::startConnector(GraphicsAnchorItem *anchor, const QPointF &at)
{
    GraphicsScheduleItem *connector = m_scene->createNewConnectorWithSrcAnchor(anchor);
    if (connector) {
        connector->setDestPoint(at);
        connector->adjust();
    }
    return connector;
}

void GraphicsView::finishConnector(GraphicsScheduleItem *connector, GraphicsAnchorItem *anchor)
{
    const Anchor *data = anchor->getAnchorData();
    TDOAScheduleItem *item = connector->getScheduleItem();
    connector->setNodeItem2(anchor);
    connector->setCurrentMode(GraphicsScheduleItem::Attached);
    if (!anchor->getEdges().contains(connector))
        anchor->appendEdge(connector);
    if (item && data)
        item->insert(QStringLiteral("dst_uid"), data->getUID());
    // From here on the schedule owns the item.
    connector->setOwnsScheduleItem(false);
    m_scene->clearNewObject();
    if (item && m_document)
        m_document->getTDOAModel()->insertScheduleItem(item);
    connector->adjust();
}

void GraphicsView::mousePressEvent(QMouseEvent *event)
{
    m_pointerSeen = true;
    if (event->button() != Qt::LeftButton || !m_scene) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPoint position = event->pos();
    const QPointF point = mapToScene(position);
    GraphicsAnchorItem *anchor = getTopAnchorItemAt(position);
    QGraphicsItem *drawn = m_scene->getNewObject();
    auto *connector = drawn && drawn->type() == ScheduleItemType ? static_cast<GraphicsScheduleItem *>(drawn) : nullptr;

    if (m_scene->isGlobalConnectorEditionModeEnabled()) {
        if (connector) {
            if (m_scene->isScheduleAvailable(true)) {
                if (anchor) {
                    finishConnector(connector, anchor);
                    startConnector(anchor, point);
                } else {
                    m_scene->deleteNewObject();
                }
            }
        } else if (anchor && m_scene->isScheduleAvailable(true)) {
            GraphicsScheduleItem *started = startConnector(anchor, point);
            const TDOAScheduleItem *item = started ? started->getScheduleItem() : nullptr;
            if (item && item->getDimension() == 0)
                finishConnector(started, anchor);
        }
    } else if (m_scene->isConnectorAdditionModeEnabled()) {
        if (connector) {
            if (!anchor) {
                m_scene->setConnectorAdditionMode(false);
                m_scene->deleteNewObject();
            } else if (connector->getCurrentMode() == GraphicsScheduleItem::DestinationLoose) {
                m_scene->setConnectorAdditionMode(false);
                finishConnector(connector, anchor);
            }
        }
    } else if (!m_scene->areConnectorsLocked() && !anchor) {
        if (GraphicsScheduleItem *grabbed = getTopScheduleItemAt(position)) {
            GraphicsAnchorItem *source = grabbed->getNodeItem1();
            GraphicsAnchorItem *destination = grabbed->getNodeItem2();
            if (source && destination) {
                const QPoint sourceOnScreen = mapFromScene(source->scenePos());
                const QPoint destinationOnScreen = mapFromScene(destination->scenePos());
                const double e = QLineF(destinationOnScreen, position).length();
                const double h = QLineF(sourceOnScreen, position).length();
                const double l = 0.3 * QLineF(sourceOnScreen, destinationOnScreen).length();
                if (e <= l) {
                    grabbed->setCurrentMode(GraphicsScheduleItem::DestinationLoose);
                } else if (h <= l) {
                    grabbed->setCurrentMode(GraphicsScheduleItem::SourceLoose);
                } else if (l == 0) {
                    const bool leftOfPress = mapFromScene(grabbed->getSourcePoint()).x() <= position.x();
                    grabbed->setCurrentMode(leftOfPress ? GraphicsScheduleItem::SourceLoose
                                                        : GraphicsScheduleItem::DestinationLoose);
                }
            }
        }
    }
    QGraphicsView::mousePressEvent(event);
}

void GraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_scene && !m_scene->isConnectorAdditionModeEnabled() && !m_scene->isGlobalConnectorEditionModeEnabled()) {
        GraphicsScheduleItem *grabbed = nullptr;
        for (GraphicsScheduleItem *connector : m_scene->getConnectors()) {
            if (connector->getCurrentMode() != GraphicsScheduleItem::Attached) {
                grabbed = connector;
                break;
            }
        }
        if (grabbed) {
            if (GraphicsAnchorItem *anchor = getTopAnchorItemAt(event->pos())) {
                if (grabbed->getCurrentMode() == GraphicsScheduleItem::DestinationLoose) {
                    if (GraphicsAnchorItem *previous = grabbed->getNodeItem2()) {
                        if (previous != grabbed->getNodeItem1())
                            previous->removeEdge(grabbed);
                    }
                    grabbed->setNodeItem2(anchor);
                } else {
                    if (GraphicsAnchorItem *previous = grabbed->getNodeItem1()) {
                        if (previous != grabbed->getNodeItem2())
                            previous->removeEdge(grabbed);
                    }
                    grabbed->setNodeItem1(anchor);
                }
                if (!anchor->getEdges().contains(grabbed))
                    anchor->appendEdge(grabbed);
                grabbed->updateTDOAScheduleItem();
                grabbed->setCurrentMode(GraphicsScheduleItem::Attached);
                grabbed->adjust();
                if (m_document && grabbed->getScheduleItem())
                    m_document->getTDOAModel()->updateScheduleItem(grabbed->getScheduleItem());
            } else {
                grabbed->setCurrentMode(GraphicsScheduleItem::Attached);
                grabbed->adjust();
            }
        }
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void GraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_scene && !m_scene->getNewObject() && m_document && m_floorPlan) {
        for (QGraphicsItem *item : GraphicsNodeLabel::actedOn(items(event->pos()))) {
            if (item->type() != AnchorItemType)
                continue;
            auto *marker = dynamic_cast<GraphicsAnchorItem *>(item);
            if (!marker || !marker->getAnchorData())
                continue;
            auto *area = dynamic_cast<SubLocation *>(m_floorPlan->parent());
            AnchorEditDialog dialog(qobject_cast<QWidget *>(parentWidget()), area, marker->getAnchorData());
            if (dialog.exec() == QDialog::Accepted) {
                m_scene->clearSelection();
                // The dialog's changes may have rebuilt the markers.
                if (GraphicsAnchorItem *shown = m_scene->graphicsAnchorGet(marker->getUID()))
                    shown->setSelected(true);
            }
            event->accept();
            return;
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void GraphicsView::showEvent(QShowEvent *event)
{
    emit sigViewVisible(true);
    // Qt centres a view being shown on the middle it last had, in whole pixels rounded toward
    // zero, which may be one off where it was (a minimised and restored window moved the plan
    // by a pixel after a pan with the hand). A view resized while hidden is placed by its
    // resize, which comes first: being shown moves nothing.
    const ViewportAnchor anchor = transformationAnchor();
    setTransformationAnchor(QGraphicsView::NoAnchor);
    QGraphicsView::showEvent(event);
    setTransformationAnchor(anchor);
}

void GraphicsView::hideEvent(QHideEvent *event)
{
    emit sigViewVisible(false);
    QGraphicsView::hideEvent(event);
}

void GraphicsView::paintEvent(QPaintEvent *event)
{
    QElapsedTimer clock;
    clock.start();
    if (m_scene)
        m_scene->thinLabels();
    // What the hand-over adds to repaint is painted by the next repaint: this one's region is
    // the window system's already.
    handSceneChangesOver();
    const QRegion region = event->region();
    {
        QPainter painter(viewport());
        drawPlan(&painter, region);
    }
    // Only a repaint of the whole view tells what the once-a-second repaint costs: the small
    // ones of a moving tag in between would otherwise bring it back every second.
    if (!m_scene)
        return;
    if (QRegion(viewport()->rect()).subtracted(region).isEmpty())
        m_scene->repaintTook(clock.elapsed());
    else
        m_scene->partRepaintTook(clock.elapsed());
}

void GraphicsView::handSceneChangesOver()
{
    if (!m_scene)
        return;
    const auto *scene = static_cast<const QGraphicsScenePrivate *>(QObjectPrivate::get(m_scene));
    // The queued call still comes, and finds nothing left to hand over.
    if (scene->processDirtyItemsEmitted)
        QMetaObject::invokeMethod(m_scene, "_q_processDirtyItems", Qt::DirectConnection);
}

void GraphicsView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    viewport()->update();
    placePinCaption(m_scene);
}

// ---------------------------------------------------------------------------------------
// Background, grid and readout

void GraphicsView::drawBackground(QPainter *painter, const QRectF &)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (m_scene->getEditMode())
        return;
    m_scene->drawImage(painter);
    m_scene->drawAxes(painter);
    m_scene->drawBord(painter);
    drawGrid(painter);
}

void GraphicsView::drawForeground(QPainter *painter, const QRectF &rect)
{
    // The picture being edited is an item: axes, border and grid go above it.
    if (m_scene->getEditMode()) {
        m_scene->drawAxes(painter);
        m_scene->drawBord(painter);
        drawGrid(painter);
    }
    QGraphicsView::drawForeground(painter, rect);
}

void GraphicsView::drawGrid(QPainter *painter)
{
    if (!m_floorPlan)
        return;
    // A plan scale or zoom that is no number of pixels per metre draws no grid: the step
    // search below would never settle on one.
    const double planScale = m_floorPlan->getDouble(kImageScale, 0);
    const double zoom = m_scene->scale();
    if (!(std::isfinite(planScale) && planScale > 0 && std::isfinite(zoom) && zoom > 0))
        return;

    // Powers of ten counted as exponents, so that a step reads exactly 0.01 or 0.001 m.
    const double unitsPerMetre = 10.0 / planScale;
    int exponent = 0;
    bool settled = false;
    for (int round = 0; round < kGridStepRounds; ++round) {
        const double pixels = unitsPerMetre * std::pow(m_gridFactor, exponent) * zoom;
        if (pixels < m_minGridSpacing) {
            ++exponent;
        } else if (pixels > m_gridFactor * m_minGridSpacing) {
            --exponent;
        } else {
            settled = true;
            break;
        }
    }
    if (!settled)
        return;
    const double metres = std::pow(m_gridFactor, exponent);
    m_gridStep = metres;
    const double unitsPerStep = unitsPerMetre * metres;
    const double spacing = unitsPerStep * zoom;

    // The visible edges in pixels from the scene origin.
    const QPoint origin = mapToGlobal(mapFromScene(QPointF(0, 0)));
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    const QRect port = viewport()->geometry();
    const double left = corner.x() - origin.x();
    const double top = corner.y() - origin.y();
    const double right = left + port.width();
    const double bottom = top + port.height();

    painter->save();
    const QTransform current = painter->transform();
    const QTransform pixels(1, 0, current.m13(), 0, 1, current.m23(), current.dx(), current.dy(), 1);
    painter->setTransform(pixels);

    QVector<QLineF> minor;
    QVector<QLineF> labelled;
    QVector<QLineF> major;
    QVector<QPair<QString, QPointF>> xLabelled;
    QVector<QPair<QString, QPointF>> xMajor;
    QVector<QPair<QString, QPointF>> yLabelled;
    QVector<QPair<QString, QPointF>> yMajor;
    const auto addLine = [&](qint64 index, const QLineF &line, const QString &text, const QPointF &at,
                             QVector<QPair<QString, QPointF>> &labelledLabels,
                             QVector<QPair<QString, QPointF>> &majorLabels) {
        if (index % m_labelPeriod != 0) {
            minor.append(line);
        } else if (index % m_majorPeriod == 0) {
            major.append(line);
            majorLabels.append(qMakePair(text, at));
        } else {
            labelled.append(line);
            labelledLabels.append(qMakePair(text, at));
        }
    };
    // Counting starts at the first line that can show: with the origin far outside the view,
    // counting from it would visit every line in between.
    const auto firstShown = [spacing](double distance) {
        return distance > 0 ? qint64(std::ceil(distance / spacing)) : qint64(0);
    };

    if (left < 0) {
        for (qint64 i = firstShown(-right); -double(i) * spacing > left; ++i) {
            const double x = -double(i) * spacing;
            addLine(i, QLineF(x, top, x, bottom), gridLabel(-metres * double(i)), QPointF(x, bottom), xLabelled,
                    xMajor);
        }
    }
    if (right > 0) {
        for (qint64 i = firstShown(left); double(i) * spacing < right; ++i) {
            const double x = double(i) * spacing;
            addLine(i, QLineF(x, top, x, bottom), gridLabel(metres * double(i)), QPointF(x, bottom), xLabelled,
                    xMajor);
        }
    }
    if (top < 0) {
        for (qint64 j = firstShown(-bottom); -double(j) * spacing > top; ++j) {
            const double y = -double(j) * spacing;
            addLine(j, QLineF(left, y, right, y), gridLabel(metres * double(j)), QPointF(left, y), yLabelled, yMajor);
        }
    }
    if (bottom > 0) {
        for (qint64 j = firstShown(top); double(j) * spacing < bottom; ++j) {
            const double y = double(j) * spacing;
            addLine(j, QLineF(left, y, right, y), gridLabel(-metres * double(j)), QPointF(left, y), yLabelled,
                    yMajor);
        }
    }

    // Each line whole, whatever part of the view is repainted: the painter's clip keeps what a
    // repaint draws of it the pixels a repaint of the whole view draws there. The lines run
    // along the pixels' rows and columns, drawn on whole pixels: smoothed, hundreds of lines
    // the view's length cost a plan's repaint more than its thousands of markers.
    painter->setRenderHint(QPainter::Antialiasing, false);
    const auto drawLines = [painter](const QVector<QLineF> &lines, const QPen &pen) {
        painter->setPen(pen);
        painter->drawLines(lines);
    };
    drawLines(minor, m_minorPen);
    drawLines(labelled, m_labelledPen);
    drawLines(major, m_majorPen);
    painter->restore();

    const QTransform bottomRuler(1, 0, pixels.m13(), 0, 1, pixels.m23(), pixels.dx(), 0, 1);
    emit gridPainted({yLabelled, yMajor}, pixels, 0);
    emit gridPainted({xLabelled, xMajor}, bottomRuler, 1);
}

void GraphicsView::putoutCursorPosition(const QPointF &scenePos)
{
    const double scale = m_scene->imageScale;
    // + 0.0: no "-0.000" on the axes.
    const double x = scenePos.x() * scale * 100 / 1000 + 0.0;
    const double y = scenePos.y() * scale * 100 / -1000 + 0.0;
    const QString text = QStringLiteral("%1, %2").arg(QString::number(x, 'f', 3), QString::number(y, 'f', 3));
    if (text == m_cursorLabel->text())
        return;
    const int lengthWas = m_cursorLabel->text().size();
    m_cursorLabel->setText(text);
    if (text.size() != lengthWas)
        placeReadout();
}

void GraphicsView::placeReadout()
{
    // The readout shows whole: where the row of the buttons has no room for it beside them, it
    // goes to a row of its own below them.
    const QMargins margins = layout()->contentsMargins();
    const int spacing = qMax(0, m_topRow->spacing());
    int buttons = 0;
    for (int i = 0; i < m_topRow->count(); ++i) {
        QLayoutItem *item = m_topRow->itemAt(i);
        if (item->widget() != m_readout)
            buttons += item->sizeHint().width() + spacing;
    }
    const bool fitsBeside = margins.left() + buttons + m_readout->sizeHint().width() + margins.right() <= width();
    const bool beside = m_topRow->indexOf(m_readout) >= 0;
    if (fitsBeside == beside)
        return;
    if (fitsBeside) {
        m_readoutRow->removeWidget(m_readout);
        m_topRow->addWidget(m_readout);
    } else {
        m_topRow->removeWidget(m_readout);
        m_readoutRow->addWidget(m_readout);
    }
}
