/*
 * Sets up a spin box for metres with millimetre resolution.
 */
#include "views/metereditor.h"

MeterEditor::MeterEditor(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setMinimum(-LimitMetres);
    setMaximum(LimitMetres);
    setDecimals(3);
    setSingleStep(1.0);
}
