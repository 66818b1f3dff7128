/*
 * Turns each signal of the model into a line of text at the moment it arrives, so a test can
 * compare whole sequences, order included. Items are labelled at once and no pointer is kept, so
 * later renaming or deletion does not alter what was recorded.
 */
#include "support/nodesmodelrecorder.h"

#include "document/anchor.h"
#include "document/datanode.h"
#include "document/nodesmodel.h"
#include "document/trackableobject.h"

NodesModelRecorder::NodesModelRecorder(NodesModel *model)
    : QObject(nullptr)
{
    // With this as context, the connections end when the recorder is destroyed.
    connect(model, &NodesModel::NotifyAnchorEvent, this, [this](eNotify code, Anchor *anchor) {
        // The label is filled in last, so a "%1" within a name is not taken for a placeholder.
        events << QStringLiteral("anchor:%1:%2").arg(int(code)).arg(label(anchor));
    });
    connect(model, &NodesModel::NotifyTrackEvent, this, [this](eNotify code, TrackableObject *trackable) {
        events << QStringLiteral("track:%1:%2").arg(int(code)).arg(label(trackable));
    });
    connect(model, &NodesModel::NotifyNodeEvent, this, [this](eNotify code, DataNode *node) {
        events << QStringLiteral("node:%1:%2").arg(int(code)).arg(label(node));
    });
    connect(model, &NodesModel::UserBadgeChanged, this, [this](TrackableObject *trackable) {
        events << QStringLiteral("badge:%1").arg(label(trackable));
    });
    connect(model, &IModel::EntityChanged, this, [this](const QString &type) {
        events << QStringLiteral("entity:%1").arg(type);
    });
}

QStringList NodesModelRecorder::take()
{
    const QStringList taken = events;
    // Emptied so that the next take() returns only what came after this one.
    events.clear();
    return taken;
}

QString NodesModelRecorder::label(const IProperties *item)
{
    if (!item)
        return QStringLiteral("null");
    const QString name = item->value(QStringLiteral("name")).toString();
    // An empty name counts as none and falls back to the uid.
    if (!name.isEmpty())
        return name;
    const QString uid = item->value(QStringLiteral("uid")).toString();
    return uid.isEmpty() ? QStringLiteral("?") : uid;
}
