#pragma once

#include <QDialog>

class TDOAModel;

namespace Ui {
class MergeSchedulesDialog;
}

// Builds a new schedule from a base schedule and one or more additional schedules of the
// current project: a copy of the base with every connector of the additional schedules
// added whose pair of anchors the copy does not join yet, in either direction; slots are
// kept as they are. Accepting inserts the new schedule (named after the base with a free
// counter) and selects it; the base and the additional schedules stay unchanged.
class MergeSchedulesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MergeSchedulesDialog(QWidget *parent);
    ~MergeSchedulesDialog() override;

    void updateControls();
    void fillComboBox(TDOAModel *model);
    void fillTable(TDOAModel *model);

public slots:
    void accept() override;

private slots:
    void on_baseComboBox_currentIndexChanged(int index);

private:
    void warn(const QString &text);

    Ui::MergeSchedulesDialog *ui;
};
