#pragma once

#include <QDialog>

namespace Ui {
class OptionsDialogClass;
}

// The application's options window. Its one page, "Common", holds the chooser of the
// node-parameter schema source; Ok installs the chosen schema and closes only when it
// loaded. The window keeps only its own layout (geometry and splitter) in the settings,
// stored whenever it is destroyed, whatever the answer.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    // Installs the chosen schema source; false (the chooser has shown why) when it failed.
    bool apply();

private slots:
    void onClickedOk();
    void onClickedCancel();

private:
    void readSettings();
    void writeSettings();

    Ui::OptionsDialogClass *ui;
};
