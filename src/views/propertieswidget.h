#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

class Document;
class IProperties;
class PropertiesView;

namespace Ui {
class PropertiesWidget;
}

// The properties panel under the site tree: the current document's current site, area or
// floor plan as a tree of properties, edited in place. Each accepted edit goes to the
// document, which flags the item and, for an area that asks for it, moves its content.
class PropertiesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PropertiesWidget(QWidget *parent = nullptr);
    ~PropertiesWidget() override;

    void loadSettings();
    void saveSettings();

    PropertiesView *getView() const;
    IProperties *getItem() const { return m_item; }

public slots:
    void onCurrentDocumentChanged(Document *document);
    void onNotifyCurrentObject(IProperties *item);
    void onDataChanged(QString name, QVariant oldValue, QVariant newValue);

private:
    Ui::PropertiesWidget *ui;
    QPointer<Document> m_document;
    IProperties *m_item = nullptr;
};
