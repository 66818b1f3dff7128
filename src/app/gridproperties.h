#pragma once

#include <QDialog>

namespace Ui {
class GridProperties;
}

// The modal dialog in which the user sets how the floor-plan grid is drawn: its step in
// metres, its line width in pixels and its line colour. It edits the preferences
// "grid_line_step", "grid_line_width" and "grid_line_color"; the scene follows them
// through VornSetting::SettingChanged. Apply and Ok store and announce the three values
// and write the preferences to the settings; Cancel keeps what was applied before.
class GridProperties : public QDialog
{
    Q_OBJECT
public:
    static const char *const StepKey;
    static const char *const WidthKey;
    static const char *const ColorKey;
    static constexpr double DefaultStep = 1.0;
    static constexpr double DefaultWidth = 1.0;
    static const char *const DefaultColor;

    explicit GridProperties(QWidget *parent = nullptr);
    ~GridProperties() override;

    // Shows the colour text in the swatch as typed; text that names no colour leaves the
    // swatch without background colour.
    void updateLabelColor();
    void save();

private slots:
    void onEditingFinished();
    void onButtonColor();
    void onButtonApply();
    void onButtonDefault();
    void onButtonOk();
    void onButtonCancel();

private:
    Ui::GridProperties *ui;
};
