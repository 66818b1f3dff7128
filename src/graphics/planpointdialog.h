#pragma once

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QGraphicsItem;

// What the small modal dialogs in which the user types the exact coordinates of one point of
// the plan (a coverage shape's vertex or centre, a cable's bend point) do alike. Without the
// help button; opened beside the point's scene item, left of or above it near the view's
// right or bottom edge. Of the form's button box, OK writes and closes, Apply writes and
// stays open, Cancel closes without undoing an Apply. The coordinates are shown in metres
// from the area's origin and stored in model millimetres.
class PlanPointDialog : public QDialog
{
    Q_OBJECT
protected:
    PlanPointDialog();

    // The form's button box; call once its form is set up.
    void bindButtons(QDialogButtonBox *buttons);
    // Moves the dialog beside the item on the first view of its scene, if it has one.
    void placeBeside(const QGraphicsItem *item);
    // Writes the typed coordinates; OK and Apply call it.
    virtual void writeValues() = 0;

    // Model millimetres to metres from the area's origin at offset (millimetres), and back.
    static double toMetres(double millimetres, double offset) { return (millimetres - offset) / 1000.0; }
    static int toMillimetres(double metres, double offset);

private:
    void onButtonClicked(QDialogButtonBox *buttons, QAbstractButton *button);
};
