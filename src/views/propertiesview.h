#pragma once

#include <QTreeView>

class PropertiesDelegate;
class PropertiesViewModel;

// The properties tree: names in the first column, values in the second. Only a value
// cell opens an editor, the one its row's descriptor names.
class PropertiesView : public QTreeView
{
    Q_OBJECT
public:
    explicit PropertiesView(QWidget *parent = nullptr);

    PropertiesViewModel *getModel() const { return m_model; }
    PropertiesDelegate *getDelegate() const { return m_delegate; }

    // No wider than the least width: the tree's horizontal policy makes its preferred width
    // the least width of the workspace column it stands in, and a scroll area's default
    // preference (256 pixels) would overrule the workspace's own proportions.
    QSize sizeHint() const override;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    PropertiesViewModel *m_model = nullptr;
    PropertiesDelegate *m_delegate = nullptr;
};
