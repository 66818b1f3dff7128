#pragma once

#include "document/enotify.h"

#include <QDialog>

class Document;
class IProperties;
class ITDiagramItem;
class QAbstractButton;
class QDoubleSpinBox;
class QLineEdit;

namespace Ui {
class ITDiagramWidget;
}

// The IT-diagram tool panel ("IT Infrastructure"), a non-modal child window of the floor-plan
// view while the diagram is edited. Four buttons start drawing a switch, an injector, a
// splitter or a cable one after the other (through "action_diagram_create_item" and the
// default type); the properties page shows the one selected item: a device's name and its
// position in metres from the area's origin (typed values are written back into the model,
// announced with the panel as sender), a cable's ends, length and rule errors. "Delete"
// triggers "action_diagram_delete_item"; "Undo" and Escape cancel the item being drawn.
// Closing the panel drops every item still being drawn. Its geometry is kept under
// "ITDiagramWidget"/"geometry". Items belong to the model; the panel only points at the one
// it shows, and drops it when the current document changes.
class ITDiagramWidget : public QDialog
{
    Q_OBJECT
public:
    explicit ITDiagramWidget(QWidget *parent);
    ~ITDiagramWidget() override;

    ITDiagramItem *currentItem() const { return m_item; }

public slots:
    void reject() override;
    void onCurrentDocumentChanged(Document *current, Document *previous);
    void onNotifyPlaceEvent(eNotify code, IProperties *item);
    void onNotifyITDiagramEvent(QObject *sender, eNotify code, ITDiagramItem *item);
    void onCreateItemActionToggled();
    void onCreateItemActionChanged();
    void onDeleteItemActionChanged();
    void onNameChanged(const QString &text);
    void onCoordChanged(double value);

private slots:
    void on_button_switch_clicked();
    void on_button_injector_clicked();
    void on_button_splitter_clicked();
    void on_button_cable_clicked();
    void on_button_cancel_clicked();
    void on_button_delete_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void connectDocument(Document *document);
    void initOffsets();
    void refresh();
    void updateProperties(const QString &type);
    void handleNewItem(QAbstractButton *button, const QString &type);
    void updateField(QLineEdit *field, const QString &text);
    void updateField(QDoubleSpinBox *field, double valueMm, double offsetMm, bool enabled);
    void setItemName(const QString &name);
    void setItemCoord(const QString &field, double metres);
    void cancelProcess();
    void loadSettings();
    void saveSettings();

    // Whether an item is being drawn: the one selected, in process.
    bool isDrawing() const;

    Ui::ITDiagramWidget *ui;
    ITDiagramItem *m_item = nullptr;
    // The device being drawn, and the one placed last while devices are placed one after the
    // other: the editor starts the next device at once, but the panel goes on showing the one
    // just placed, so that it can be named, until the next one is placed too. By uid, looked
    // up in the model, as either may go meanwhile.
    QString m_drawnUid;
    QString m_placedUid;
    int offset_x = 0;
    int offset_y = 0;
    int offset_z = 0;
};
