/*
 * Lets the user choose between the built-in parameter schema and one read from a file, and
 * installs the choice. The widget keeps one loaded record per source; the radio buttons decide
 * which of them apply() hands to ParamsConfigManager, whose current schema stays as it was until
 * then. The path list has the latest file on top, because the manager takes the first saved path
 * when it loads from a file. Code that changes the list blocks its signals, since a change of
 * index loads a file.
 */
#include "params/paramssourcewidget.h"

#include "ui_paramssourcewidget.h"

#include "app/vornsetting.h"
#include "common/log.h"
#include "common/promptservice.h"
#include "params/paramsconfigmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace {

const char kDocumentsDirKey[] = "documents_dir";

void storePreference(const QString &key, const QVariant &value)
{
    VornSetting *setting = VornSetting::getInstance();
    setting->insert(key, value);
    setting->notifyChanged(key, value);
}

// The folder of the last file loaded through the dialog comes first, then the system's documents
// folder, then the current directory.
QString startFolder()
{
    const QString stored = VornSetting::getInstance()->getString(QLatin1String(kDocumentsDirKey));
    if (!stored.isEmpty())
        return stored;
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::currentPath() : documents.first();
}

} // namespace

ParamsSourceWidget::ParamsSourceWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ParamsSourceWidget)
{
    // setupUi() also connects the on_... slots by name, so renaming a slot or its widget breaks
    // the connection. setRecent() must run before setSource(), which tries the paths it has
    // listed.
    ui->setupUi(this);
    setRecent();
    setSource();
}

ParamsSourceWidget::~ParamsSourceWidget()
{
    // The Ui object is not a QObject child of this widget, so it has to be deleted by hand.
    delete ui;
}

bool ParamsSourceWidget::apply(bool showMessage)
{
    const ParamsConfig &config = ui->button_file->isChecked() ? m_fileConfig : m_resourceConfig;
    if (!config.isUsable()) {
        showError(config, showMessage);
        return false;
    }
    // The preferences are stored before setCurrentConfig() emits CurrentConfigChanged, and nothing
    // is stored for an unusable record.
    saveRecent();
    saveSource();
    ParamsConfigManager::GetIstance()->setCurrentConfig(config);
    return true;
}

void ParamsSourceWidget::setRecent()
{
    const QSignalBlocker blocker(ui->field_path);
    ui->field_path->clear();
    const QStringList recent =
        VornSetting::getInstance()->value(ParamsConfigManager::RecentSettingKey).toStringList();
    for (const QString &path : recent) {
        // Paths of files that are gone are left out, so the next saveRecent() drops them from the
        // preference too.
        if (QFileInfo::exists(path))
            ui->field_path->addItem(path, path);
    }
}

void ParamsSourceWidget::setSource()
{
    ParamsConfigManager *manager = ParamsConfigManager::GetIstance();
    const ParamsConfig &current = manager->getCurrentConfig();
    const int mode = current.getMode();

    // A current record that came from this source is reused, which saves reading and parsing it
    // again.
    if (mode == ParamsConfig::eResource) {
        m_resourceConfig = current;
        ui->button_resource->setChecked(true);
    } else {
        m_resourceConfig = manager->loadResourceConfig();
    }

    if (mode == ParamsConfig::eFile) {
        m_fileConfig = current;
        ui->button_file->setChecked(true);
        addNewPath(current.getPath());
    } else {
        const QSignalBlocker blocker(ui->field_path);
        // Drops paths from the top until one loads: with A and B unusable and C usable, C ends up
        // at index 0 and in m_fileConfig. With the signals unblocked, each removal could start
        // another load and a message box.
        while (ui->field_path->count() > 0) {
            const ParamsConfig config = manager->loadFileConfig(ui->field_path->itemData(0).toString());
            if (config.isUsable()) {
                m_fileConfig = config;
                break;
            }
            ui->field_path->removeItem(0);
        }
    }

    updateButton(m_resourceConfig, ui->button_resource, ParamsConfig::eResource);
    updateButton(m_fileConfig, ui->button_file, ParamsConfig::eFile);
}

void ParamsSourceWidget::saveRecent()
{
    QStringList recent;
    for (int i = 0; i < ui->field_path->count(); ++i) {
        const QString path = ui->field_path->itemData(i).toString().trimmed();
        if (!path.isEmpty())
            recent.append(path);
    }
    storePreference(ParamsConfigManager::RecentSettingKey, recent);
}

void ParamsSourceWidget::saveSource()
{
    storePreference(ParamsConfigManager::ModeSettingKey,
                    ui->button_file->isChecked() ? ParamsConfig::eFile : ParamsConfig::eResource);
}

void ParamsSourceWidget::addNewPath(const QString &path)
{
    const QSignalBlocker blocker(ui->field_path);
    const int found = ui->field_path->findData(path, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Moves the path to the top: for B in A, B, C found is 1, so B is removed and inserted again,
    // giving B, A, C. At 0 nothing moves, and at -1 the path is only inserted.
    if (found > 0)
        ui->field_path->removeItem(found);
    if (found != 0)
        ui->field_path->insertItem(0, path, path);
    ui->field_path->setCurrentIndex(0);
}

void ParamsSourceWidget::updateButton(const ParamsConfig &config, QRadioButton *button, ParamsConfig::eMode mode)
{
    const QString name = ParamsConfigManager::GetSourceName(mode);
    if (config.isUsable()) {
        button->setText(tr("%1, ver. %2").arg(name, config.getVersion()));
        button->setEnabled(true);
    } else {
        button->setText(name);
        // The file button stays enabled without a usable record, because clicking it is a way to
        // pick a file.
        button->setEnabled(mode == ParamsConfig::eFile);
    }
}

void ParamsSourceWidget::showError(const ParamsConfig &config, bool showMessage)
{
    QString text = config.getError();
    if (text.isEmpty()) {
        text = tr("Error loading configuration ('%1')").arg(config.getPath());
        // An error held in the record was already logged by the manager when the load failed. Only
        // this substitute text, for a record without one, such as a file record never loaded,
        // still needs logging.
        Log::warning(text);
    }
    if (showMessage)
        PromptService::getInstance()->message(QMessageBox::Warning, this, tr("Parameter Configuration"), text,
                                              QMessageBox::Ok);
}

bool ParamsSourceWidget::selectFile()
{
    const QString filter = tr("Configurations") + QStringLiteral(" (*.cfg *.conf);;") + tr("All files")
        + QStringLiteral(" (*.*)");
    const QString path =
        PromptService::getInstance()->openFile(this, tr("Parameter Configuration"), startFolder(), filter);
    if (path.isEmpty())
        return false;

    const ParamsConfig config = ParamsConfigManager::GetIstance()->loadFileConfig(path);
    updateButton(config, ui->button_file, ParamsConfig::eFile);
    if (!config.isUsable()) {
        showError(config, true);
        return false;
    }
    m_fileConfig = config;
    addNewPath(path);
    // Stored only after a usable load; startFolder() opens the next dialog there.
    storePreference(QLatin1String(kDocumentsDirKey), QFileInfo(path).absolutePath());
    return true;
}

void ParamsSourceWidget::on_button_file_clicked()
{
    // The dialog opens only when no path is listed, and without a usable file the choice returns
    // to the built-in schema. setChecked() does not emit clicked(), so no click slot runs from
    // here.
    if (ui->field_path->count() == 0 && !selectFile())
        ui->button_resource->setChecked(true);
}

void ParamsSourceWidget::on_button_path_clicked()
{
    if (selectFile())
        ui->button_file->setChecked(true);
}

void ParamsSourceWidget::on_field_path_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    // The path is taken before addNewPath() reorders the list, after which index may mean another
    // entry.
    const QString path = ui->field_path->itemData(index).toString();
    const ParamsConfig config = ParamsConfigManager::GetIstance()->loadFileConfig(path);
    addNewPath(path);
    updateButton(config, ui->button_file, ParamsConfig::eFile);
    if (config.isUsable())
        m_fileConfig = config;
    else
        showError(config, true);
}
