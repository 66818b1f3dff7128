#pragma once

#include "document/iproperties.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

// The value editor of an image file name: a line edit with a "..." button that picks an
// image file. The picked file's suffix is kept, so that a name typed afterwards without
// one still names a file of that kind.
class ImageEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)
public:
    // The line edit starts with the item's property that the descriptor's "name" names.
    ImageEditor(QWidget *parent, IProperties *item, const IProperties &descriptor);

    QString text() const;
    void setText(const QString &text);
    QString keptSuffix() const { return m_suffix; }

signals:
    // Asks the delegate to commit this editor's value.
    void EndEdit(QWidget *editor);

public slots:
    void onButton();

private:
    QLineEdit *m_lineEdit = nullptr;
    QToolButton *m_button = nullptr;
    QString m_suffix;
    IProperties m_descriptor;
    IProperties *m_item = nullptr;
};
