#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class DataNode;
class NodeRangesLoader;

namespace Ui {
class NodeRangesDialog;
}

// Collects the neighbour lists and range reports of an area's radio nodes behind a modal
// dialog with two progress bars: exec() starts the loader thread and returns Accepted when
// the collection completed, Rejected when the user broke it. The user is asked before a
// running collection is broken; the dialog never goes away while its loader runs.
class NodeRangesDialog : public QDialog
{
    Q_OBJECT
public:
    NodeRangesDialog(QWidget *parent, const QList<DataNode *> &nodes, const QString &areaUid);
    ~NodeRangesDialog() override;

    int exec() override;
    NodeRangesLoader *loader() const { return m_loader; }

public slots:
    void onProgress(int neighbors, int ranges, int total);
    void onFinish();
    void reject() override;

private:
    Ui::NodeRangesDialog *ui;
    NodeRangesLoader *m_loader = nullptr;
};
