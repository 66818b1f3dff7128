/*
 * Runs the options window: Ok applies the page's choice and closes only on success, Cancel closes
 * without applying. The constructor restores the window's layout and the destructor stores it,
 * both under a settings group named after the dialog's object name.
 */
#include "app/optionsdialog.h"
#include "ui_optionsdialog.h"

#include "common/windowgeometry.h"

#include <QPushButton>
#include <QSettings>

namespace {
const QString kGeometryKey = QStringLiteral("geometry");
const QString kSplitterGeometryKey = QStringLiteral("splitter_geometry");
const QString kSplitterStateKey = QStringLiteral("splitter_state");
constexpr int kButtonsPaneWidth = 100;
constexpr int kPagePaneWidth = 600;
} // namespace

OptionsDialog::OptionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OptionsDialogClass)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &OptionsDialog::onClickedOk);
    connect(ui->buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
            &OptionsDialog::onClickedCancel);
    // Has to follow setupUi(): it needs the splitter, and the object name that selects the
    // settings group.
    readSettings();
}

OptionsDialog::~OptionsDialog()
{
    // Must come before the form is deleted, because it reads the splitter's state through it.
    writeSettings();
    delete ui;
}

bool OptionsDialog::apply()
{
    return ui->widget_params_source->apply(true);
}

void OptionsDialog::onClickedOk()
{
    // When applying fails the dialog stays open, so the user can correct the choice or cancel.
    if (apply())
        accept();
}

void OptionsDialog::onClickedCancel()
{
    reject();
}

void OptionsDialog::readSettings()
{
    // Default split of 100 to 600 for a first run; a stored splitter state, restored further down,
    // overrides it.
    ui->splitter->setSizes({kButtonsPaneWidth, kPagePaneWidth});
    QSettings settings;
    settings.beginGroup(objectName());
    const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty())
        WindowGeometry::restoreSaved(this, geometry);
    const QByteArray splitterGeometry = settings.value(kSplitterGeometryKey).toByteArray();
    if (!splitterGeometry.isEmpty())
        ui->splitter->restoreGeometry(splitterGeometry);
    const QByteArray splitterState = settings.value(kSplitterStateKey).toByteArray();
    if (!splitterState.isEmpty())
        ui->splitter->restoreState(splitterState);
    settings.endGroup();
}

void OptionsDialog::writeSettings()
{
    QSettings settings;
    settings.beginGroup(objectName());
    // The geometry stored earlier is read from the same group and handed over together with the
    // window, before the key is overwritten.
    settings.setValue(kGeometryKey, WindowGeometry::toStore(this, settings.value(kGeometryKey).toByteArray()));
    settings.setValue(kSplitterGeometryKey, ui->splitter->saveGeometry());
    settings.setValue(kSplitterStateKey, ui->splitter->saveState());
    settings.endGroup();
}
