#pragma once

#include "params/paramsconfig.h"

#include <QWidget>

class QRadioButton;

namespace Ui {
class ParamsSourceWidget;
}

// The options page on which the user chooses where the node-parameter schema comes from:
// the built-in schema ("Default") or a schema file ("Load from file") picked from the
// recent files or through the file chooser. The page shows the schema in use when it is
// built; nothing reaches the preferences or the schema manager before apply(), except the
// folder of a chosen file ("documents_dir"), which is stored at once.
//
// The options window places it in its parameters page and calls apply(true) on Ok,
// closing only when apply returns true.
class ParamsSourceWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ParamsSourceWidget(QWidget *parent = nullptr);
    ~ParamsSourceWidget() override;

    // Installs the selected schema when it loaded without error: stores the recent files
    // ("params_config_recent") and the source ("params_config_mode" 1 or 2), then makes it
    // current in ParamsConfigManager (which announces it, also when it was current
    // already), and returns true. Otherwise reports the error (in a warning box when
    // showMessage) and returns false, storing nothing.
    bool apply(bool showMessage);

    // Fills the recent list from the preferences, leaving out paths whose file is gone.
    void setRecent();
    // Sets the buttons and the two candidate schemas from the current schema; with the
    // built-in schema current, the first recent file that loads becomes the file candidate
    // and those before it that fail leave the list.
    void setSource();
    void saveRecent();
    void saveSource();
    // Puts path at the top of the recent list (once) and makes it the current item.
    void addNewPath(const QString &path);
    // "<source>, ver. <version>" and enabled for a usable config; otherwise the source
    // name alone, enabled only for the file button.
    void updateButton(const ParamsConfig &config, QRadioButton *button, ParamsConfig::eMode mode);
    void showError(const ParamsConfig &config, bool showMessage);
    // Lets the user pick a schema file; true when the chosen file loaded and became the
    // file candidate. A file that fails is reported in a warning box.
    bool selectFile();

private slots:
    void on_button_file_clicked();
    void on_button_path_clicked();
    // The user picked another recent file.
    void on_field_path_currentIndexChanged(int index);

private:
    Ui::ParamsSourceWidget *ui;
    ParamsConfig m_resourceConfig;
    // The last file schema that loaded without error on this page; empty until one does.
    ParamsConfig m_fileConfig;
};
