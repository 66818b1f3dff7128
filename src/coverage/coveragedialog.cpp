/*
 * Edits the coverage layers of the current document: it starts and finishes shapes and changes the
 * properties of the one selected layer. Drawing is steered through shared actions found by name;
 * the shape buttons switch the insert action, and its signals set the buttons in turn. Model
 * events arrive in onNotifyCoverageEvent, which chooses m_layer and refreshes the pages, while the
 * input widgets write to the layer and announce the change to the model. Lengths are metres in the
 * widgets and millimetres in the model. A copy made on opening lets reject() bring back the
 * earlier state.
 */
#include "coverage/coveragedialog.h"

#include "app/actionmanager.h"
#include "common/promptservice.h"
#include "common/windowgeometry.h"
#include "document/coveragelayer.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "ui_coveragedialog.h"

#include <QAction>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <cmath>

namespace {

const QString kInsertShape = QStringLiteral("action_coverage_insert_shape");
const QString kDeleteShape = QStringLiteral("action_coverage_delete_shape");
const QString kUndo = QStringLiteral("action_coverage_undo");

// Looked up anew on each use, and the callers test the result for null, so the dialog also works
// when an action is not registered.
QAction *findAction(const QString &name)
{
    return ActionManager::getInstance()->findAction(name);
}

// Rounds to the nearest millimetre. Plain truncation would lose one on values that binary
// fractions cannot hold: 2.01 * 1000 gives 2009.9999999999998, which would become 2009 where this
// yields 2010.
int toMillimetres(double metres)
{
    return int(std::floor(metres * 1000.0 + 0.5));
}

// Whole metres of a stored length, within what the spin boxes offer.
int connectorMetres(int millimetres)
{
    // The division drops the fraction before the limits apply: 45900 gives 45, 12000 is raised to
    // 30 and 250000 is cut to 200.
    return qBound(30, millimetres / 1000, 200);
}

// The values are page indexes of stacked_widget, so their order must match the pages in the form.
// PageED has no layer type of its own; it shows "2D" layers marked as exclusion.
enum Page { PageNone = 0, Page0D, Page1D, Page2D, PageED };

} // namespace

CoverageDialog::CoverageDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CoverageDialog)
{
    // Also connects the on_<widget>_<signal> slots by name. Renaming a widget or such a slot on
    // one side only breaks the connection without a compile error.
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Qt deletes the dialog when it closes, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);

    ui->spin_box_radius->setRange(0.25, 30);
    ui->spin_box_radius->setSingleStep(0.25);
    ui->spin_box_margin->setRange(1, 15);
    ui->spin_box_margin->setSingleStep(0.25);
    connect(ui->button_exit, &QAbstractButton::clicked, this, &CoverageDialog::reject);

    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &CoverageDialog::onCurrentDocumentChanged);
    if (CoverageModel *coverage = model()) {
        // Only shown: the stored maxima stay as they are until the user changes one.
        const QSignalBlocker block1D(ui->spin_box_connector_1D);
        const QSignalBlocker block2D(ui->spin_box_connector_2D);
        // Without the blockers this would run the valueChanged slot and write the rounded value
        // back: a stored 45900 would be shown as 45 and saved as 45000.
        ui->spin_box_connector_1D->setValue(connectorMetres(coverage->getMaxConnectorLength1D()));
        ui->spin_box_connector_2D->setValue(connectorMetres(coverage->getMaxConnectorLength2D()));
        connect(coverage, &CoverageModel::NotifyCoverageEvent, this, &CoverageDialog::onNotifyCoverageEvent,
                Qt::UniqueConnection);
        // The starting point for reject(), which asks about changes made since this copy.
        coverage->createCopy();
    }

    if (QAction *insert = findAction(kInsertShape)) {
        connect(insert, &QAction::toggled, this, &CoverageDialog::onInsertShapeActionToggled, Qt::UniqueConnection);
        connect(insert, &QAction::changed, this, &CoverageDialog::onInsertShapeActionChanged, Qt::UniqueConnection);
    }
    if (QAction *remove = findAction(kDeleteShape))
        connect(remove, &QAction::changed, this, &CoverageDialog::onDeleteShapeActionChanged, Qt::UniqueConnection);
    if (QAction *undo = findAction(kUndo)) {
        connect(undo, &QAction::changed, this, &CoverageDialog::onUndoActionChanged, Qt::UniqueConnection);
        connect(ui->button_undo, &QAbstractButton::clicked, undo, &QAction::trigger);
    }

    // The signals report only later changes, so the first state is fetched by hand.
    refresh();
    onInsertShapeActionChanged();
    onDeleteShapeActionChanged();
    loadSettings();
}

CoverageDialog::~CoverageDialog()
{
    // Must come before ui is deleted, because an event raised by the model here can reach
    // refresh(), which uses the widgets.
    if (CoverageModel *coverage = model())
        coverage->cancelProcess();
    saveSettings();
    delete ui;
}

// Returns null when no document is open. The result is not stored, because the current document
// can change while the dialog is open.
CoverageModel *CoverageDialog::model()
{
    Document *document = DocumentsManager::Instance()->getCurrentDocument();
    return document ? document->getCoverageModel() : nullptr;
}

void CoverageDialog::loadSettings()
{
    WindowGeometry::restore(this);
}

void CoverageDialog::saveSettings()
{
    WindowGeometry::save(this);
}

void CoverageDialog::onCurrentDocumentChanged(Document *current, Document *previous)
{
    if (previous)
        disconnect(previous->getCoverageModel(), nullptr, this, nullptr);
    if (current)
        connect(current->getCoverageModel(), &CoverageModel::NotifyCoverageEvent, this,
                &CoverageDialog::onNotifyCoverageEvent, Qt::UniqueConnection);
}

void CoverageDialog::onNotifyCoverageEvent(QObject *sender, eNotify code, CoverageLayer *layer)
{
    switch (code) {
    // The property pages work on one layer, so with none or several selected m_layer is null and
    // the empty page is shown.
    case eNotify::Select: {
        CoverageModel *coverage = model();
        m_layer = coverage && coverage->getSelectedLayers().size() == 1 ? layer : nullptr;
        refresh();
        break;
    }
    case eNotify::Remove:
        // The pointer is dropped as soon as its layer is removed, since the slots below would
        // otherwise go on using it.
        if (layer && layer == m_layer) {
            m_layer = nullptr;
            refresh();
        }
        break;
    case eNotify::Update:
        // Changes announced by this dialog are skipped, so that refresh() does not rewrite a spin
        // box while the user is editing it.
        if (sender != this && layer && layer == m_layer)
            refresh();
        break;
    case eNotify::Clear:
    case eNotify::Refresh:
        m_layer = nullptr;
        refresh();
        break;
    default:
        break;
    }
}

// With no layer the type stays empty, which leads to the last branch: empty page, finish disabled.
void CoverageDialog::refresh()
{
    QString type;
    bool inProcess = false;
    bool exclusion = false;
    if (m_layer) {
        type = m_layer->getString(QStringLiteral("type"));
        inProcess = m_layer->getInProcessFlag();
        exclusion = type == QLatin1String("2D") && m_layer->getExclusion();
    }

    if (type == QLatin1String("0D")) {
        ui->stacked_widget->setCurrentIndex(Page0D);
        ui->button_finish->setEnabled(false);
    } else if (type == QLatin1String("1D") || type == QLatin1String("2D")) {
        ui->stacked_widget->setCurrentIndex(type == QLatin1String("1D") ? Page1D : exclusion ? PageED : Page2D);
        // More than three positions means at least three fixed points, because the last position
        // of an unfinished shape follows the mouse. on_button_finish_clicked tests the same limit.
        ui->button_finish->setEnabled(inProcess && m_layer->getPositions().size() > 3);
    } else {
        ui->stacked_widget->setCurrentIndex(PageNone);
        ui->button_finish->setEnabled(false);
    }
    updateProperties(type);
}

// Copies the layer's values into the widgets with their signals blocked. Otherwise filling them
// would run the valueChanged slots and announce changes nobody made.
void CoverageDialog::updateProperties(const QString &type)
{
    if (!m_layer)
        return;
    if (type == QLatin1String("0D")) {
        const QSignalBlocker radius(ui->spin_box_radius);
        const QSignalBlocker preview(ui->check_box_connector_preview_0D);
        ui->spin_box_radius->setValue(m_layer->getRadius() / 1000.0);
        ui->check_box_connector_preview_0D->setChecked(m_layer->getSchedulePreview());
    } else if (type == QLatin1String("1D")) {
        const QSignalBlocker margin(ui->spin_box_margin);
        const QSignalBlocker angle(ui->spin_box_angle);
        const QSignalBlocker preview(ui->check_box_connector_preview);
        ui->spin_box_margin->setValue(m_layer->getMargin() / 1000.0);
        // Shown rounded to a whole number, 44.6 as 45; the layer keeps its fraction until the user
        // changes the box.
        ui->spin_box_angle->setValue(int(std::floor(m_layer->getAngle() + 0.5)));
        ui->check_box_connector_preview->setChecked(m_layer->getSchedulePreview());
    }
}

// Switches the insert action off, prepares it for the requested type and switches it on again. A
// click that released the button only ends insertion.
void CoverageDialog::handleNewShape(QAbstractButton *button, const QString &type, bool exclusion)
{
    // Read first, because switching the action off below runs onInsertShapeActionToggled, which
    // releases all four buttons.
    const bool checked = button && button->isChecked();
    QAction *insert = findAction(kInsertShape);
    if (!insert)
        return;
    insert->setChecked(false);
    insert->setProperty("point", QVariant());
    // An invalid QVariant removes the property, so "single" is set for "0D" and "1D" and absent
    // for "2D". on_button_finish_clicked uses it to decide whether drawing goes on.
    insert->setProperty("single", type != QLatin1String("2D") ? QVariant(true) : QVariant());
    if (!checked)
        return;
    // The defaults must be in place before the action is switched on, since
    // onInsertShapeActionToggled reads them to choose the button to press.
    CoverageLayer::SetDefaultType(type);
    if (type == QLatin1String("2D"))
        CoverageLayer::SetDefaultExclusion(exclusion);
    insert->setChecked(true);
}

void CoverageDialog::cancelProcess()
{
    if (QAction *insert = findAction(kInsertShape))
        insert->setChecked(false);
}

void CoverageDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape; here the key only ends insertion, so the base class must not
    // see it.
    if (event->key() == Qt::Key_Escape) {
        cancelProcess();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CoverageDialog::onInsertShapeActionToggled()
{
    const QAction *insert = findAction(kInsertShape);
    const bool checked = insert && insert->isChecked();
    // setChecked() does not emit clicked(), so setting the buttons here does not lead back into
    // handleNewShape.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->button_0D), static_cast<QAbstractButton *>(ui->button_1D),
                                    static_cast<QAbstractButton *>(ui->button_ED), static_cast<QAbstractButton *>(ui->button_2D)})
        button->setChecked(false);
    if (!checked)
        return;
    const QString type = CoverageLayer::GetDefaultType();
    if (type == QLatin1String("0D"))
        ui->button_0D->setChecked(true);
    else if (type == QLatin1String("1D"))
        ui->button_1D->setChecked(true);
    else if (type == QLatin1String("2D"))
        (CoverageLayer::GetDefaultExclusion() ? ui->button_ED : ui->button_2D)->setChecked(true);
}

void CoverageDialog::onInsertShapeActionChanged()
{
    const QAction *insert = findAction(kInsertShape);
    if (!insert)
        return;
    for (QWidget *button : {static_cast<QWidget *>(ui->button_0D), static_cast<QWidget *>(ui->button_1D),
                            static_cast<QWidget *>(ui->button_2D), static_cast<QWidget *>(ui->button_ED)})
        button->setEnabled(insert->isEnabled());
}

void CoverageDialog::onDeleteShapeActionChanged()
{
    if (const QAction *remove = findAction(kDeleteShape))
        ui->button_delete->setEnabled(remove->isEnabled());
}

// Depends on sender(), so it has an effect only when called through the action's signal.
void CoverageDialog::onUndoActionChanged()
{
    if (const auto *undo = qobject_cast<const QAction *>(sender()))
        ui->button_undo->setEnabled(undo->isEnabled());
}

void CoverageDialog::on_button_0D_clicked()
{
    handleNewShape(ui->button_0D, QStringLiteral("0D"), false);
}

void CoverageDialog::on_button_1D_clicked()
{
    handleNewShape(ui->button_1D, QStringLiteral("1D"), false);
}

void CoverageDialog::on_button_2D_clicked()
{
    handleNewShape(ui->button_2D, QStringLiteral("2D"), false);
}

// An exclusion is a "2D" layer with the exclusion default set, so both buttons pass the same type.
void CoverageDialog::on_button_ED_clicked()
{
    handleNewShape(ui->button_ED, QStringLiteral("2D"), true);
}

void CoverageDialog::on_button_finish_clicked()
{
    CoverageModel *coverage = model();
    if (!m_layer || !coverage || !m_layer->getInProcessFlag())
        return;
    const QString type = m_layer->getString(QStringLiteral("type"));
    if (type != QLatin1String("1D") && type != QLatin1String("2D"))
        return;
    QList<QPoint> positions = m_layer->getPositions();
    if (positions.size() < 4)
        return;
    // The last position is the rubber band that follows the mouse.
    positions.removeLast();
    // With the rubber band gone, four positions become three, the fewest a finished shape can have
    // here.
    m_layer->setPositions(positions);
    if (type == QLatin1String("1D"))
        m_layer->setRibbon(CoverageLayer::GetRibbonDefaultPos(positions));
    m_layer->setInProcessFlag(false);

    // Kept in a local because clearing the selection below can come back as a Select event that
    // sets m_layer to null. Selecting the layer again restores it.
    CoverageLayer *layer = m_layer;
    coverage->updateLayer(this, layer, true);
    coverage->selectLayer(this, nullptr, true);
    coverage->selectLayer(this, layer, true);
    refresh();

    if (QAction *insert = findAction(kInsertShape)) {
        insert->setChecked(false);
        insert->setProperty("point", QVariant());
        // A "2D" shape has no "single" property, so insertion starts again for the next one; after
        // a "1D" shape it stays off.
        if (!insert->property("single").toBool())
            insert->setChecked(true);
    }
}

void CoverageDialog::on_button_delete_clicked()
{
    QAction *remove = findAction(kDeleteShape);
    if (remove && remove->isEnabled())
        remove->trigger();
}

void CoverageDialog::on_button_apply_clicked()
{
    // Moves the starting point: answering No on closing then goes back to this state and not to
    // the one at opening.
    if (CoverageModel *coverage = model())
        coverage->createCopy();
}

// Passes this as sender, by which onNotifyCoverageEvent recognises the dialog's own changes.
// Callers check m_layer first.
void CoverageDialog::announce()
{
    if (CoverageModel *coverage = model())
        coverage->updateLayer(this, m_layer, true);
}

void CoverageDialog::on_spin_box_radius_valueChanged(double value)
{
    if (!m_layer)
        return;
    const int radius = toMillimetres(value);
    // An unchanged value is not announced. A new one also becomes the default radius, so it
    // applies beyond this layer.
    if (radius == m_layer->getRadius())
        return;
    CoverageLayer::SetDefaultRadius(radius);
    m_layer->setRadius(radius);
    announce();
}

void CoverageDialog::on_spin_box_margin_valueChanged(double value)
{
    if (!m_layer)
        return;
    const int margin = toMillimetres(value);
    if (margin == m_layer->getMargin())
        return;
    CoverageLayer::SetDefaultMargin(margin);
    m_layer->setMargin(margin);
    announce();
}

void CoverageDialog::on_spin_box_angle_valueChanged(int value)
{
    if (!m_layer)
        return;
    m_layer->setAngle(value);
    announce();
}

void CoverageDialog::on_spin_box_connector_1D_valueChanged(int value)
{
    CoverageModel *coverage = model();
    if (!coverage)
        return;
    // The limit belongs to the model and is stored even with no layer selected; 45 becomes 45000.
    // Only a selected "1D" layer is announced as changed.
    coverage->setMaxConnectorLength1D(value * 1000);
    if (m_layer && m_layer->getString(QStringLiteral("type")) == QLatin1String("1D"))
        announce();
}

void CoverageDialog::on_spin_box_connector_2D_valueChanged(int value)
{
    CoverageModel *coverage = model();
    if (!coverage)
        return;
    coverage->setMaxConnectorLength2D(value * 1000);
    // Exclusion layers have the type "2D" too and are announced as well.
    if (m_layer && m_layer->getString(QStringLiteral("type")) == QLatin1String("2D"))
        announce();
}

void CoverageDialog::on_check_box_connector_preview_toggled(bool checked)
{
    if (!m_layer)
        return;
    m_layer->setSchedulePreview(checked);
    announce();
}

void CoverageDialog::on_check_box_connector_preview_0D_toggled(bool checked)
{
    on_check_box_connector_preview_toggled(checked);
}

void CoverageDialog::accept()
{
    QDialog::reject();
}

// Returns false only when the user wants to go on drawing. A shape that is merely started does not
// cause the question.
bool CoverageDialog::confirmDiscardDrawing()
{
    CoverageModel *coverage = model();
    if (!coverage)
        return true;
    bool drawing = false;
    // Looks through all layers, because the one being drawn need not be the selected one.
    for (const CoverageLayer *layer : coverage->getAllLayers()) {
        if (layer->getInProcessFlag() && !layer->isOnlyStarted())
            drawing = true;
    }
    if (!drawing)
        return true;
    const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
        QMessageBox::Warning, this, windowTitle(),
        tr("A coverage shape is still being drawn. Do you want to discard it?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    cancelProcess();
    coverage->cancelProcess();
    return true;
}

// Returning early keeps the dialog open. Yes drops the copy and so keeps the edits, No restores
// the copy.
void CoverageDialog::reject()
{
    // The shape being drawn first: the changes asked about below are those of finished shapes.
    if (!confirmDiscardDrawing())
        return;
    if (CoverageModel *coverage = model()) {
        if (coverage->isDataChanged()) {
            const QMessageBox::StandardButton answer = PromptService::getInstance()->message(
                QMessageBox::Warning, this, windowTitle(), tr("Would you like to keep the changes?"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // Only No lets the changes go; a question left without an answer (the program
            // told to end meanwhile) decides nothing, as Cancel.
            if (answer == QMessageBox::Yes)
                coverage->destroyCopy();
            else if (answer == QMessageBox::No)
                coverage->restoreCopy();
            else
                return;
        }
    }
    // The action is shared with the rest of the program and would stay in insert mode after the
    // dialog is gone.
    QAction *insert = findAction(kInsertShape);
    if (insert && insert->isChecked())
        insert->setChecked(false);
    QDialog::reject();
}
