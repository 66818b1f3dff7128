#pragma once

#include "document/enotify.h"

#include <QDialog>

class CoverageLayer;
class CoverageModel;
class Document;
class QAbstractButton;
class QKeyEvent;

namespace Ui {
class CoverageDialog;
}

// The coverage tool panel, "Coverage layer", beside the plan while coverage layers are
// edited: buttons that start drawing each kind of shape, the properties of the one selected
// layer, the project's maximum connector lengths, and delete, finish, undo, Apply and Exit.
// It draws nothing itself: it drives the coverage editor's actions, writes property changes
// into the layer and announces them through the coverage model with itself as the sender,
// and follows the model's notifications.
//
// The panel works against an edit backup of the coverage taken when it opens and on Apply;
// Exit after changes asks whether to keep them, restore the backup, or stay open (the
// result then stays accepted, which keeps editing on for the opener).
class CoverageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CoverageDialog(QWidget *parent);
    ~CoverageDialog() override;

    void refresh();
    void updateProperties(const QString &type);
    // Starts drawing a shape of the type (button checked) or stops drawing.
    static void handleNewShape(QAbstractButton *button, const QString &type, bool exclusion);
    void cancelProcess();

    // Closes without the keep-changes question.
    void accept() override;
    // Exit: asks whether to discard a shape still being drawn (staying open unless the
    // answer is Yes), then about the changes since the panel opened or was last applied.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onNotifyCoverageEvent(QObject *sender, eNotify code, CoverageLayer *layer);
    void onInsertShapeActionToggled();
    void onInsertShapeActionChanged();
    void onDeleteShapeActionChanged();
    void onUndoActionChanged();

private slots:
    void on_button_0D_clicked();
    void on_button_1D_clicked();
    void on_button_2D_clicked();
    void on_button_ED_clicked();
    void on_button_finish_clicked();
    void on_button_delete_clicked();
    void on_button_apply_clicked();
    void on_spin_box_radius_valueChanged(double value);
    void on_spin_box_margin_valueChanged(double value);
    void on_spin_box_angle_valueChanged(int value);
    void on_spin_box_connector_1D_valueChanged(int value);
    void on_spin_box_connector_2D_valueChanged(int value);
    void on_check_box_connector_preview_toggled(bool checked);
    void on_check_box_connector_preview_0D_toggled(bool checked);

private:
    static CoverageModel *model();
    // Asks whether to discard the ribbon or polygon being drawn and cancels it on Yes; true
    // when there is none or it went.
    bool confirmDiscardDrawing();
    void announce();
    void loadSettings();
    void saveSettings();

    Ui::CoverageDialog *ui;
    // The layer whose properties are shown, or null; not owned.
    CoverageLayer *m_layer = nullptr;
};
