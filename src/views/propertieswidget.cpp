/*
 * Links the property tree to the current document in both directions. The document's
 * NotifyCurrentObject sets the title and gives the item to model and delegate; an accepted edit
 * returns through the model's DataChanged and is passed on to the document with m_item. The header
 * layout is restored on construction and saved on destruction.
 */
#include "views/propertieswidget.h"
#include "ui_propertieswidget.h"

#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/iproperties.h"
#include "views/propertiesdelegate.h"
#include "views/propertiesviewmodel.h"

#include <QHeaderView>
#include <QSettings>

namespace {
const QString kSettingsGroup = QStringLiteral("PropertiesWidget");
const QString kHeaderGeometry = QStringLiteral("header_geometry");
const QString kHeaderState = QStringLiteral("header_state");
}

PropertiesWidget::PropertiesWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PropertiesWidget)
{
    ui->setupUi(this);
    connect(DocumentsManager::Instance(), &DocumentsManager::CurrentDocumentChanged, this,
            &PropertiesWidget::onCurrentDocumentChanged);
    connect(ui->tvPropeties->getModel(), &PropertiesViewModel::DataChanged, this, &PropertiesWidget::onDataChanged);
    loadSettings();
    // A panel made while a document is current shows that document's current object.
    if (Document *document = DocumentsManager::Instance()->getCurrentDocument()) {
        // This call clears the panel, so the current object has to be shown after it.
        onCurrentDocumentChanged(document);
        onNotifyCurrentObject(document->getCurrentObject());
    }
}

PropertiesWidget::~PropertiesWidget()
{
    // Reaches the header through ui, so it must run before ui is deleted.
    saveSettings();
    delete ui;
}

PropertiesView *PropertiesWidget::getView() const
{
    return ui->tvPropeties;
}

void PropertiesWidget::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    QHeaderView *header = ui->tvPropeties->header();
    // With nothing stored yet both arrays are empty, and the header keeps its default layout.
    header->restoreGeometry(settings.value(kHeaderGeometry).toByteArray());
    header->restoreState(settings.value(kHeaderState).toByteArray());
}

void PropertiesWidget::saveSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    QHeaderView *header = ui->tvPropeties->header();
    settings.setValue(kHeaderGeometry, header->saveGeometry());
    settings.setValue(kHeaderState, header->saveState());
}

void PropertiesWidget::onCurrentDocumentChanged(Document *document)
{
    // Going on with the same document would connect its signals a second time and clear the item
    // on show.
    if (document == m_document)
        return;
    // Otherwise the previous document could still put its objects into the panel.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    if (document) {
        connect(document, &Document::NotifyCurrentObject, this, &PropertiesWidget::onNotifyCurrentObject);
        // The items shown go with their document.
        connect(document, &QObject::destroyed, this, [this] { onNotifyCurrentObject(nullptr); });
    }
    m_item = nullptr;
    onNotifyCurrentObject(nullptr);
}

void PropertiesWidget::onNotifyCurrentObject(IProperties *item)
{
    m_item = item;
    QString title = tr("Properties:");
    if (item)
        title += QStringLiteral(" %1 (%2)").arg(item->getString(QStringLiteral("name")), item->getDisplayTypeName());
    ui->lbTitle->setText(title);
    ui->tvPropeties->getModel()->setValue(item);
    // The delegate passes this item to the image editors it creates, so it must match the model's.
    ui->tvPropeties->getDelegate()->setItem(item);
    // A model reset collapses the tree, so it is expanded after setValue.
    ui->tvPropeties->expandAll();
}

void PropertiesWidget::onDataChanged(QString name, QVariant oldValue, QVariant newValue)
{
    // The QPointer turns null when the document is destroyed, and edits are then not passed on.
    if (m_document)
        m_document->updateObject(m_item, name, oldValue, newValue);
}
