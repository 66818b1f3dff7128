/*
 * Attaches a double validator with a lower bound to the line edit.
 */
#include "views/scaleeditor.h"

#include <QDoubleValidator>

ScaleEditor::ScaleEditor(QWidget *parent)
    : QLineEdit(parent)
{
    auto *validator = new QDoubleValidator(this);
    validator->setBottom(MinimumScale);
    setValidator(validator);
}
