/*
 * Lets the user start drawing network items and edit the one selected. Model notices choose
 * m_item, and refresh then picks the property page for its type and fills it; edits in the fields
 * go the other way, into the item and out through updateItem with this widget as sender. Drawing
 * is switched by the shared create action, whose toggled signal sets the type buttons. Coordinates
 * are kept in millimetres and shown in metres from the current area's origin, so the offsets must
 * be up to date before a refresh.
 */
#include "itdiagram/itdiagramwidget.h"
#include "ui_itdiagramwidget.h"

#include "app/actionmanager.h"
#include "common/log.h"
#include "common/windowgeometry.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/itdiagrammodel.h"
#include "document/placemodel.h"
#include "document/plangeometry.h"
#include "document/sublocation.h"

#include <QAction>
#include <QKeyEvent>

namespace {

const QString kCreateItem = QStringLiteral("action_diagram_create_item");
const QString kDeleteItem = QStringLiteral("action_diagram_delete_item");

QAction *findAction(const QString &name)
{
    return ActionManager::getInstance()->findAction(name);
}

Document *currentDocument()
{
    return DocumentsManager::Instance()->getCurrentDocument();
}

} // namespace

ITDiagramWidget::ITDiagramWidget(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ITDiagramWidget)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Closing deletes the widget, which is why the geometry is saved in the destructor.
    setAttribute(Qt::WA_DeleteOnClose);

    for (QLineEdit *name : {ui->line_edit_switch_name, ui->line_edit_injector_name, ui->line_edit_splitter_name})
        connect(name, &QLineEdit::textChanged, this, &ITDiagramWidget::onNameChanged);
    // All nine boxes share one slot, which tells them apart by object name.
    for (QDoubleSpinBox *box : {ui->spin_box_switch_x, ui->spin_box_switch_y, ui->spin_box_switch_z,
                                ui->spin_box_injector_x, ui->spin_box_injector_y, ui->spin_box_injector_z,
                                ui->spin_box_splitter_x, ui->spin_box_splitter_y, ui->spin_box_splitter_z})
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ITDiagramWidget::onCoordChanged);

    connect(ui->button_exit, &QPushButton::clicked, this, &ITDiagramWidget::reject);
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &ITDiagramWidget::onCurrentDocumentChanged);
    connectDocument(currentDocument());

    if (QAction *create = findAction(kCreateItem)) {
        connect(create, &QAction::toggled, this, &ITDiagramWidget::onCreateItemActionToggled, Qt::UniqueConnection);
        connect(create, &QAction::changed, this, &ITDiagramWidget::onCreateItemActionChanged, Qt::UniqueConnection);
    }
    if (QAction *remove = findAction(kDeleteItem))
        connect(remove, &QAction::changed, this, &ITDiagramWidget::onDeleteItemActionChanged, Qt::UniqueConnection);

    // The offsets come first because refresh subtracts them. The two action slots are then called
    // by hand, since their signals report later changes and not the state the actions are in now.
    initOffsets();
    refresh();
    onCreateItemActionChanged();
    onDeleteItemActionChanged();
    loadSettings();
}

ITDiagramWidget::~ITDiagramWidget()
{
    if (Document *document = currentDocument()) {
        // Disconnecting first keeps notices sent during the cancelling from reaching a widget that
        // is being destroyed, while ui still exists for the steps that follow.
        disconnect(document->getITDiagramModel(), nullptr, this, nullptr);
        document->getITDiagramModel()->cancelProcess();
    }
    saveSettings();
    delete ui;
}

void ITDiagramWidget::connectDocument(Document *document)
{
    if (!document)
        return;
    // Unique connections make a repeated call for the same document harmless: a second connection
    // would run each slot twice per notice.
    connect(document->getITDiagramModel(), &ITDiagramModel::NotifyITDiagramEvent, this,
            &ITDiagramWidget::onNotifyITDiagramEvent, Qt::UniqueConnection);
    connect(document->getPlaceModel(), &PlaceModel::NotifyEvent, this, &ITDiagramWidget::onNotifyPlaceEvent,
            Qt::UniqueConnection);
}

// The old models are disconnected before the new ones are connected, so notices from a document in
// the background can't change what is shown here.
void ITDiagramWidget::onCurrentDocumentChanged(Document *current, Document *previous)
{
    if (previous) {
        disconnect(previous->getPlaceModel(), nullptr, this, nullptr);
        disconnect(previous->getITDiagramModel(), nullptr, this, nullptr);
    }
    connectDocument(current);
    // The item shown belongs to the previous document.
    m_item = nullptr;
    initOffsets();
    refresh();
}

void ITDiagramWidget::initOffsets()
{
    Document *document = currentDocument();
    // With no document the old offsets stay; with a document whose current place isn't a
    // sublocation they become 0, and coordinates are shown unshifted.
    if (!document)
        return;
    const auto *area = dynamic_cast<const SubLocation *>(document->getPlaceModel()->getCurrentPlace());
    if (!area) {
        offset_x = offset_y = offset_z = 0;
        return;
    }
    offset_x = PlanGeometry::toMillimetres(area->value(QStringLiteral("offset_x")));
    offset_y = PlanGeometry::toMillimetres(area->value(QStringLiteral("offset_y")));
    offset_z = PlanGeometry::toMillimetres(area->value(QStringLiteral("offset_z")));
}

void ITDiagramWidget::refresh()
{
    const QString type = m_item ? m_item->getType() : QString();
    ui->button_cancel->setEnabled(isDrawing());
    // Page 0 stands for no single item, which covers an empty selection, a multiple one and a type
    // not listed here.
    int page = 0;
    if (type == ITDiagramItem::Switch)
        page = 1;
    else if (type == ITDiagramItem::Injector)
        page = 2;
    else if (type == ITDiagramItem::Splitter)
        page = 3;
    else if (type == ITDiagramItem::Cable)
        page = 4;
    ui->stacked_properties->setCurrentIndex(page);
    updateProperties(type);
}

void ITDiagramWidget::updateField(QLineEdit *field, const QString &text)
{
    // Without the blocker, filling the field would emit textChanged, and onNameChanged would write
    // the name back to the item as if the user had typed it.
    const QSignalBlocker blocker(field);
    field->setText(text);
}

void ITDiagramWidget::updateField(QDoubleSpinBox *field, double valueMm, double offsetMm, bool enabled)
{
    const QSignalBlocker blocker(field);
    // For example, an item at 12500 mm in an area with an offset of 10000 mm shows 2.5. The signal
    // is blocked here too, otherwise the value, rounded to the box's decimals, would be written
    // back to the item.
    field->setValue((valueMm - offsetMm) / 1000.0);
    field->setEnabled(enabled);
}

void ITDiagramWidget::updateProperties(const QString &type)
{
    if (!m_item)
        return;
    QLineEdit *name = nullptr;
    QDoubleSpinBox *x = nullptr;
    QDoubleSpinBox *y = nullptr;
    QDoubleSpinBox *z = nullptr;
    if (type == ITDiagramItem::Switch) {
        name = ui->line_edit_switch_name;
        x = ui->spin_box_switch_x;
        y = ui->spin_box_switch_y;
        z = ui->spin_box_switch_z;
    } else if (type == ITDiagramItem::Injector) {
        name = ui->line_edit_injector_name;
        x = ui->spin_box_injector_x;
        y = ui->spin_box_injector_y;
        z = ui->spin_box_injector_z;
    } else if (type == ITDiagramItem::Splitter) {
        name = ui->line_edit_splitter_name;
        x = ui->spin_box_splitter_x;
        y = ui->spin_box_splitter_y;
        z = ui->spin_box_splitter_z;
    }
    // The three device types share this path; a cable leaves name null and is handled below.
    if (name) {
        updateField(name, m_item->getName());
        const ITDiagram::ObjectPosition position = m_item->getObjectPosition();
        // While the item is still being drawn its x and y are locked, but its height can already
        // be typed.
        const bool placed = !m_item->getInProcessFlag();
        updateField(x, position.x, offset_x, placed);
        updateField(y, position.y, offset_y, placed);
        updateField(z, position.z, offset_z, true);
        return;
    }
    if (type != ITDiagramItem::Cable)
        return;
    Document *document = currentDocument();
    if (!document)
        return;
    ITDiagramModel *model = document->getITDiagramModel();
    updateField(ui->line_edit_cable_link1, model->getItemDisplayName(m_item->getLinkPoint1()));
    updateField(ui->line_edit_cable_link2, model->getItemDisplayName(m_item->getLinkPoint2()));
    const int length = model->calcItemCableLength(m_item);
    // A length of 0 leaves the field empty; 12340 mm is shown as 12.3.
    updateField(ui->line_edit_cable_length, length == 0 ? QString() : QString::number(length / 1000.0, 'f', 1));
    // The error label and text are hidden for a cable without errors and have to be shown again
    // for the next one that has some, since all cables use the same page.
    if (m_item->getErrors() < 1) {
        ui->label_cable_error->hide();
        ui->text_edit_cable_error->hide();
        return;
    }
    ui->label_cable_error->show();
    ui->text_edit_cable_error->clear();
    const QStringList errors = m_item->getDisplayErrors();
    for (const QString &error : errors)
        ui->text_edit_cable_error->append(QStringLiteral("  - ") + error);
    ui->text_edit_cable_error->show();
}

void ITDiagramWidget::onNotifyITDiagramEvent(QObject *sender, eNotify code, ITDiagramItem *item)
{
    switch (code) {
    case eNotify::Select: {
        Document *document = currentDocument();
        ITDiagramModel *model = document ? document->getITDiagramModel() : nullptr;
        const QList<ITDiagramItem *> selected = model ? model->getSelectedItems() : QList<ITDiagramItem *>();
        // The notice names the first selected item.
        Q_UNUSED(item);
        // Finds a device by UID and accepts it only if it is finished and not deleted. Keeping
        // UIDs instead of pointers means a device removed in the meantime simply isn't found.
        const auto placedDevice = [model](const QString &uid) -> ITDiagramItem * {
            ITDiagramItem *device = model && !uid.isEmpty() ? model->findItemByUID(uid) : nullptr;
            return device && device->isDevice() && !device->getInProcessFlag() && !device->isDeleted() ? device
                                                                                                          : nullptr;
        };
        // This must precede the change of m_drawnUid. Say device A was being drawn and is now
        // placed, and the model selects the next one, B, in process: A moves to m_placedUid here,
        // B becomes m_drawnUid, and the panel shows A, so the device just placed can be named and
        // moved while B follows.
        if (placedDevice(m_drawnUid))
            m_placedUid = m_drawnUid;
        ITDiagramItem *single = selected.size() == 1 ? selected.first() : nullptr;
        const bool drawing = single && single->getInProcessFlag();
        m_drawnUid = drawing ? single->getUID() : QString();
        // This applies to devices only: a cable being drawn is shown itself, as is the first
        // device of a drawing.
        ITDiagramItem *placed = drawing && single->isDevice() ? placedDevice(m_placedUid) : nullptr;
        m_item = placed ? placed : single;
        refresh();
        break;
    }
    case eNotify::Remove:
        // The pointer must be dropped before the refresh, which would otherwise read the removed
        // item.
        if (item == m_item) {
            m_item = nullptr;
            refresh();
        }
        break;
    case eNotify::Update:
        // The widget's own edits come back as updates. Refreshing on them would set the field's
        // text again while the user types and move the cursor.
        if (sender != this && item == m_item)
            refresh();
        break;
    case eNotify::Clear:
    // After either notice the old item pointer may no longer be valid, so the panel goes back to
    // the empty page.
    case eNotify::Refresh:
        m_item = nullptr;
        refresh();
        break;
    default:
        break;
    }
}

// Any place notice may mean another area or a moved origin. The fields are refilled only if an
// offset really changed, which leaves them alone during unrelated place edits.
void ITDiagramWidget::onNotifyPlaceEvent(eNotify, IProperties *)
{
    const int x = offset_x;
    const int y = offset_y;
    const int z = offset_z;
    initOffsets();
    if (x != offset_x || y != offset_y || z != offset_z)
        refresh();
}

void ITDiagramWidget::onNameChanged(const QString &text)
{
    setItemName(text);
}

void ITDiagramWidget::setItemName(const QString &name)
{
    Document *document = currentDocument();
    if (!m_item || !document)
        return;
    m_item->setName(name);
    document->getITDiagramModel()->updateItem(this, m_item, true);
}

void ITDiagramWidget::onCoordChanged(double value)
{
    // The sender is null when the slot is called directly and not by a signal; nothing is written
    // then.
    if (QObject *box = sender())
        setItemCoord(box->objectName(), value);
}

void ITDiagramWidget::setItemCoord(const QString &field, double metres)
{
    Document *document = currentDocument();
    if (!m_item || !document)
        return;
    // The inverse of updateField: 2.5 m becomes 2500 mm, and with an offset of 10000 mm the item
    // gets 12500.
    const int mm = PlanGeometry::roundHalfUp(metres * 1000.0);
    // The axis is taken from the object name, as in spin_box_switch_x. Renaming a box in the form
    // can therefore break its link to the item, and a name with "_x" elsewhere in it would be
    // taken for x.
    if (field.contains(QLatin1String("_x"))) {
        m_item->setObjectX(mm + offset_x);
    } else if (field.contains(QLatin1String("_y"))) {
        m_item->setObjectY(mm + offset_y);
    } else if (field.contains(QLatin1String("_z"))) {
        m_item->setObjectZ(mm + offset_z);
        // The height, unlike x and y, is also passed to a static setter, so its effect isn't
        // limited to this item.
        ITDiagramItem::SetDefaultZ(mm + offset_z);
    } else {
        Log::log(LogError, QStringLiteral("Unknown field name: ") + field, QStringLiteral("setItemCoord"), 253);
        return;
    }
    // Passing this as the sender lets onNotifyITDiagramEvent recognise the change as its own.
    document->getITDiagramModel()->updateItem(this, m_item, true);
}

void ITDiagramWidget::on_button_switch_clicked()
{
    handleNewItem(ui->button_switch, ITDiagramItem::Switch);
}

void ITDiagramWidget::on_button_injector_clicked()
{
    handleNewItem(ui->button_injector, ITDiagramItem::Injector);
}

void ITDiagramWidget::on_button_splitter_clicked()
{
    handleNewItem(ui->button_splitter, ITDiagramItem::Splitter);
}

void ITDiagramWidget::on_button_cable_clicked()
{
    handleNewItem(ui->button_cable, ITDiagramItem::Cable);
}

void ITDiagramWidget::handleNewItem(QAbstractButton *button, const QString &type)
{
    // The click has already toggled the button, so this is the state the user asked for. It has to
    // be read now, because switching the action off below runs onCreateItemActionToggled, which
    // unchecks every type button.
    const bool checked = button->isChecked();
    QAction *create = findAction(kCreateItem);
    if (!create)
        return;
    // Switching off first also serves a change of type: from Switch to Cable the action is already
    // on, and setting it again would emit no toggled signal.
    create->setChecked(false);
    // Values left on the action by an earlier start must not carry over into this drawing.
    for (const char *name : {"point", "parent", "single"})
        create->setProperty(name, QVariant());
    if (checked) {
        // The type must be set before the action is switched on, since the toggled slot reads it
        // to decide which button to check.
        ITDiagramItem::SetDefaultType(type);
        create->setChecked(true);
    }
}

// Drawing is recognised by the selection, not by the action: exactly one item selected, and that
// item still in process.
bool ITDiagramWidget::isDrawing() const
{
    Document *document = currentDocument();
    const QList<ITDiagramItem *> selected =
        document ? document->getITDiagramModel()->getSelectedItems() : QList<ITDiagramItem *>();
    return selected.size() == 1 && selected.first()->getInProcessFlag();
}

void ITDiagramWidget::onCreateItemActionToggled()
{
    // A drawing begun or ended afresh shows its own items.
    m_placedUid.clear();
    QAction *create = findAction(kCreateItem);
    const bool on = create && create->isChecked();
    const QString type = ITDiagramItem::GetDefaultType();
    const QList<QPair<QAbstractButton *, QString>> buttons{{ui->button_switch, ITDiagramItem::Switch},
                                                           {ui->button_injector, ITDiagramItem::Injector},
                                                           {ui->button_splitter, ITDiagramItem::Splitter},
                                                           {ui->button_cable, ITDiagramItem::Cable}};
    // At most one button ends up checked, and none when the action is off, so the buttons also
    // follow a drawing started or ended elsewhere.
    for (const auto &entry : buttons)
        entry.first->setChecked(on && entry.second == type);
}

void ITDiagramWidget::onCreateItemActionChanged()
{
    // The type buttons follow the action's enabled state; if the action isn't found they stay as
    // they are.
    QAction *create = findAction(kCreateItem);
    if (!create)
        return;
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(ui->button_switch),
                                    static_cast<QAbstractButton *>(ui->button_injector),
                                    static_cast<QAbstractButton *>(ui->button_splitter),
                                    static_cast<QAbstractButton *>(ui->button_cable)})
        button->setEnabled(create->isEnabled());
}

void ITDiagramWidget::onDeleteItemActionChanged()
{
    if (QAction *remove = findAction(kDeleteItem))
        ui->button_delete->setEnabled(remove->isEnabled());
}

void ITDiagramWidget::on_button_delete_clicked()
{
    QAction *remove = findAction(kDeleteItem);
    // The deletion itself belongs to the action. Its state is asked again here, so the click does
    // nothing if it has been disabled.
    if (remove && remove->isEnabled())
        remove->trigger();
}

void ITDiagramWidget::on_button_cancel_clicked()
{
    cancelProcess();
}

void ITDiagramWidget::cancelProcess()
{
    // Unchecking emits toggled, through which the type buttons are released as well. If the action
    // is already off, nothing happens.
    if (QAction *create = findAction(kCreateItem))
        create->setChecked(false);
}

void ITDiagramWidget::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close the dialog on Escape; here the key only ends the drawing, and the other
    // keys keep their usual effect.
    if (event->key() == Qt::Key_Escape) {
        cancelProcess();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ITDiagramWidget::reject()
{
    QAction *create = findAction(kCreateItem);
    // Drawing is ended before the dialog closes, so the create action isn't left on without the
    // panel that controls it.
    if (create && create->isChecked())
        create->setChecked(false);
    QDialog::reject();
}

void ITDiagramWidget::loadSettings()
{
    WindowGeometry::restore(this);
}

void ITDiagramWidget::saveSettings()
{
    WindowGeometry::save(this);
}
