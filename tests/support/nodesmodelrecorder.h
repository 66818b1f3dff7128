#pragma once

#include <QObject>
#include <QStringList>

class IProperties;
class NodesModel;

// Records the signals of a NodesModel as short texts, in the order they were emitted:
// "anchor:<code>:<name>", "track:<code>:<name>", "node:<code>:<name>", "entity:<type>",
// "badge:<name>". An item is named by its "name", else its "uid", else "?"; null is "null".
class NodesModelRecorder : public QObject
{
    Q_OBJECT
public:
    explicit NodesModelRecorder(NodesModel *model);

    QStringList events;
    QStringList take();

    static QString label(const IProperties *item);
};
