/*
 * Edits an image file name by typing or through a file dialog; a name picked in the dialog is
 * committed at once with EndEdit.
 */
#include "views/imageeditor.h"

#include "common/promptservice.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

ImageEditor::ImageEditor(QWidget *parent, IProperties *item, const IProperties &descriptor)
    : QWidget(parent)
    , m_lineEdit(new QLineEdit(this))
    , m_button(new QToolButton(this))
    , m_descriptor(descriptor)
    , m_item(item)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit, 1);
    layout->addWidget(m_button, 0);
    m_button->setText(QStringLiteral("..."));
    // Focus given to the editor goes on to the line edit, so typing works without a click into it.
    setFocusProxy(m_lineEdit);
    connect(m_button, &QToolButton::clicked, this, &ImageEditor::onButton);
    if (m_item)
        m_lineEdit->setText(m_item->getString(m_descriptor.getString(QStringLiteral("name"))));
}

QString ImageEditor::text() const
{
    return m_lineEdit->text();
}

void ImageEditor::setText(const QString &text)
{
    m_lineEdit->setText(text);
}

void ImageEditor::onButton()
{
    const QString path = PromptService::getInstance()->openFile(
        this, tr("Select image"), m_lineEdit->text(),
        tr("Images (*.png *.jpg *.jpeg *.bmp *.gif *.svg);;All files (*.*)"));
    // A cancelled dialog gives an empty path and leaves both text and suffix alone.
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    m_lineEdit->setText(file.fileName());
    // "/plans/hall.png" leaves "hall.png" in the line edit and "png" here, both set before EndEdit
    // fires.
    m_suffix = file.completeSuffix();
    emit EndEdit(this);
}
