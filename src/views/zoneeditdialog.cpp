/*
 * Loads one zone's properties into a form and writes them back when OK is clicked, so closing it
 * any other way leaves the zone as it was. The constructor selects the type first, because the
 * type decides the severity range and the wording and meaning of the radio buttons. The same type
 * rule runs again when the user picks another type, and it sets the radio buttons from the zone's
 * stored flag, not from what was clicked before. Without a zone the fields are not filled and OK
 * just closes the dialog.
 */
#include "views/zoneeditdialog.h"
#include "ui_zoneeditdialog.h"

#include "document/document.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/zone.h"
#include "document/zonemodel.h"

#include <algorithm>

namespace {

const QString kKeepIn = QStringLiteral("keep_in");
const QString kKeepOut = QStringLiteral("keep_out");
const QString kInformation = QStringLiteral("information");
const QString kDefaultAllowed = QStringLiteral("default_allowed");
// The zone model's own type for a zone that has none.
const QString kDefaultType = kKeepIn;

} // namespace

ZoneEditDialog::ZoneEditDialog(QWidget *parent, Document *document, Zone *zone)
    : QDialog(parent)
    , ui(new Ui::ZoneEditDialog)
    , m_document(document)
    , m_zone(zone)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (!m_zone)
        return;

    if (m_document) {
        if (const SubLocation *area = m_document->getPlaceModel()->findSubLocationByUID(m_zone->getSubLocationUID()))
            ui->field_sublocation->setText(area->getName());
    }

    QString name = m_zone->getName();
    if (name.isEmpty())
        name = tr("New zone");
    if (m_document)
        name = m_document->getZoneModel()->findNewName(m_zone, name);
    ui->field_name->setText(name);

    // A zone without a type is shown as keep_in, and OK then stores whichever key the box has
    // selected.
    const QString type = m_zone->getZoneTypeName().isEmpty() ? kDefaultType : m_zone->getZoneTypeName();
    // Filled while the box is silent: the type rule runs once, below, for the chosen type.
    {
        // setupUi connects on_field_type_currentIndexChanged by its name, so without the blocker
        // the first addItem, which moves the index from -1 to 0, would already run it.
        const QSignalBlocker quiet(ui->field_type);
        QList<QPair<QString, QString>> types;
        const QHash<QString, QString> &table = Zone::getTypes();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            types.append({it.value(), it.key()});
        // The hash has no fixed order; the pairs sort by title first and by key where titles are
        // equal.
        std::sort(types.begin(), types.end());
        for (const auto &entry : qAsConst(types))
            ui->field_type->addItem(entry.first, entry.second);
        ui->field_type->setCurrentIndex(ui->field_type->findData(type));
    }

    // Set before the type rule, which then pulls the value into the range of the type: 1 to 4, or
    // 0 for information.
    ui->field_level->setValue(m_zone->value(QStringLiteral("zone_alarm_level")).toInt());
    on_field_type_currentIndexChanged(ui->field_type->currentIndex());
    ui->field_active->setChecked(m_zone->value(QStringLiteral("active")).toBool());
    setAllowedValue(type);
}

ZoneEditDialog::~ZoneEditDialog()
{
    delete ui;
}

QString ZoneEditDialog::selectedType() const
{
    return ui->field_type->currentData().toString();
}

void ZoneEditDialog::setAllowedValue(const QString &type)
{
    const bool allowed = m_zone && m_zone->value(kDefaultAllowed).toBool();
    if (type == kKeepIn || type == kKeepOut) {
        // The flag reads the opposite way for the two types: a stored true checks rb_allowed for
        // keep_in but rb_keep for keep_out. on_okButton_clicked must apply the same inversion when
        // it saves.
        const bool chooseAllowed = type == kKeepIn ? allowed : !allowed;
        ui->rb_allowed->setChecked(chooseAllowed);
        ui->rb_keep->setChecked(!chooseAllowed);
        return;
    }
    // Exclusive buttons cannot all be cleared while the group enforces one.
    ui->rb_allowed->setAutoExclusive(false);
    ui->rb_keep->setAutoExclusive(false);
    ui->rb_allowed->setChecked(false);
    ui->rb_keep->setChecked(false);
    ui->rb_allowed->setAutoExclusive(true);
    ui->rb_keep->setAutoExclusive(true);
}

void ZoneEditDialog::on_field_type_currentIndexChanged(int)
{
    const QString type = selectedType();
    if (type == kInformation) {
        ui->field_level->setRange(0, 0);
        ui->field_level->setValue(0);
        ui->field_level->setEnabled(false);
    } else {
        // The new minimum lifts the 0 left by information: severity 3, switched to information and
        // back, reads 1.
        ui->field_level->setRange(1, 4);
        ui->field_level->setEnabled(true);
    }

    if (type == kKeepIn) {
        ui->rb_allowed->setText(tr("Allowed out"));
        ui->rb_keep->setText(tr("Keep in"));
    } else if (type == kKeepOut) {
        ui->rb_allowed->setText(tr("Allowed in"));
        ui->rb_keep->setText(tr("Keep out"));
    } else {
        ui->rb_allowed->setText(tr("Allowed"));
        ui->rb_keep->setText(tr("Keep"));
    }
    ui->box_allowed->setEnabled(type == kKeepIn || type == kKeepOut);
    setAllowedValue(type);
}

void ZoneEditDialog::on_okButton_clicked()
{
    if (m_zone) {
        const QString type = selectedType();
        m_zone->setName(ui->field_name->text());
        m_zone->insert(QStringLiteral("zone_alarm_level"), ui->field_level->value());
        m_zone->setZoneTypeName(type);
        m_zone->insert(QStringLiteral("active"), ui->field_active->isChecked());
        // Other types have no choice to store, so the zone's flag keeps the value it had.
        if (type == kKeepIn)
            m_zone->insert(kDefaultAllowed, ui->rb_allowed->isChecked());
        else if (type == kKeepOut)
            m_zone->insert(kDefaultAllowed, !ui->rb_allowed->isChecked());
    }
    accept();
}
