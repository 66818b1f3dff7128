/*
 * Loads the three grid preferences into the controls on construction and writes them back in
 * save(), which Apply and Ok share; until then edits live only in the controls. The colour field's
 * text is what gets saved, so the picker and the defaults both write there and then refresh the
 * swatch.
 */
#include "app/gridproperties.h"
#include "ui_gridproperties.h"

#include "app/vornsetting.h"
#include "common/promptservice.h"

#include <QColor>
#include <QPushButton>

const char *const GridProperties::StepKey = "grid_line_step";
const char *const GridProperties::WidthKey = "grid_line_width";
const char *const GridProperties::ColorKey = "grid_line_color";
// #AARRGGBB: a translucent blue.
const char *const GridProperties::DefaultColor = "#AA0000FF";

GridProperties::GridProperties(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::GridProperties)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(ui->control_color, &QLineEdit::editingFinished, this, &GridProperties::onEditingFinished);
    connect(ui->button_color, &QToolButton::clicked, this, &GridProperties::onButtonColor);
    // button() returns null for a standard button the box does not have, so the form must keep all
    // four requested here.
    connect(ui->button_box->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &GridProperties::onButtonApply);
    connect(ui->button_box->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &GridProperties::onButtonDefault);
    connect(ui->button_box->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &GridProperties::onButtonOk);
    connect(ui->button_box->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &GridProperties::onButtonCancel);

    const VornSetting *preferences = VornSetting::getInstance();
    ui->control_step->setValue(preferences->getDouble(QLatin1String(StepKey), DefaultStep));
    ui->control_width->setValue(preferences->getDouble(QLatin1String(WidthKey), DefaultWidth));
    ui->control_color->setText(preferences->getString(QLatin1String(ColorKey), QLatin1String(DefaultColor)));
    // setText() does not emit editingFinished, so the swatch has to be refreshed by hand.
    updateLabelColor();
}

GridProperties::~GridProperties()
{
    delete ui;
}

void GridProperties::updateLabelColor()
{
    ui->label_color->setStyleSheet(
        QStringLiteral("border: 1px solid #000000;background:%1").arg(ui->control_color->text()));
}

void GridProperties::save()
{
    VornSetting *preferences = VornSetting::getInstance();
    const QList<QPair<QString, QVariant>> values{
        {QLatin1String(StepKey), ui->control_step->value()},
        {QLatin1String(WidthKey), ui->control_width->value()},
        {QLatin1String(ColorKey), ui->control_color->text()}};
    // Each value is stored before it is announced, changed or not. The step is announced before
    // the new width and colour are stored, so a listener must take just the announced value as
    // new.
    for (const auto &value : values) {
        preferences->insert(value.first, value.second);
        preferences->notifyChanged(value.first, value.second);
    }
    preferences->saveSetting();
}

void GridProperties::onEditingFinished()
{
    updateLabelColor();
}

void GridProperties::onButtonColor()
{
    const QColor chosen
        = PromptService::getInstance()->colour(this, QString(), QColor(ui->control_color->text()), true);
    // An invalid colour leaves field and swatch as they were.
    if (!chosen.isValid())
        return;
    // Alpha is written only when it matters: opaque blue becomes #0000ff, the same blue with alpha
    // 170 becomes #aa0000ff.
    ui->control_color->setText(chosen.name(chosen.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
    updateLabelColor();
}

void GridProperties::onButtonApply()
{
    save();
}

void GridProperties::onButtonDefault()
{
    ui->control_step->setValue(DefaultStep);
    ui->control_width->setValue(DefaultWidth);
    ui->control_color->setText(QLatin1String(DefaultColor));
    updateLabelColor();
}

void GridProperties::onButtonOk()
{
    // Saved before closing, so the preferences are current when the modal loop returns.
    save();
    accept();
}

void GridProperties::onButtonCancel()
{
    reject();
}
