#pragma once

#include <QDialog>

// The modal check, run from a PC on the site network, that the network lets the bridges
// reach the location server.
class ITDiagramVerifyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ITDiagramVerifyDialog(QWidget *parent);
    ~ITDiagramVerifyDialog() override;
};
