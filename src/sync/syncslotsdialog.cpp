#include "sync/syncslotsdialog.h"

#include <QTimer>

SyncSlotsDialog::SyncSlotsDialog(QWidget *parent, const QList<Anchor *> &anchors)
    : QDialog(parent)
    , m_anchors(anchors)
{
    setWindowTitle(tr("Sync Slots Calculation"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

SyncSlotsDialog::~SyncSlotsDialog() = default;

int SyncSlotsDialog::exec()
{
    // There is no calculation to offer yet: the window closes as soon as it is up,
    // changing nothing.
    QTimer::singleShot(0, this, &QDialog::reject);
    return QDialog::exec();
}

QList<Anchor *> SyncSlotsDialog::getAnchors() const
{
    return m_anchors;
}
