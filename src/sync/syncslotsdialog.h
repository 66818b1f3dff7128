#pragma once

#include <QDialog>
#include <QList>

class Anchor;

// Numbers the static sync slots of the distributors: of those given, or of all when the
// list is empty. Run with exec(); the slot numbers it writes reach the caller through
// the anchors.
class SyncSlotsDialog : public QDialog
{
    Q_OBJECT
public:
    SyncSlotsDialog(QWidget *parent, const QList<Anchor *> &anchors);
    ~SyncSlotsDialog() override;

    int exec() override;

    // The anchors given at construction.
    QList<Anchor *> getAnchors() const;

private:
    QList<Anchor *> m_anchors;
};
