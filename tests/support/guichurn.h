#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class Document;

// Changes a project on the GUI thread the way the program does while a thread of its own
// works: the stream's notices (nodes created, heartbeats, restarts, parameters, tag
// positions), a loader's values, a refresh of the views, an import that adds and renames
// nodes and the removal of nodes a commit confirmed. A few of each at every turn of the event
// loop, so that a thread that read the project from its own thread would meet them under a
// ThreadSanitizer build. It removes only the nodes it created itself.
class GuiChurn : public QObject
{
public:
    enum Change {
        StreamNodes = 1,   // "created" notices
        StreamReports = 2, // heartbeats, restarts, parameters, positions
        LoaderValues = 4,  // values a loader hands to the nodes model
        Refresh = 8,       // the nodes model refreshed, as after a commit
        Import = 16,       // nodes added and renamed in one bulk change
        Removals = 32,     // the nodes it created removed, as a commit removes what the server deleted
        All = 63,
        // What reaches a project while one of its jobs runs behind its modal window.
        LiveData = StreamNodes | StreamReports | LoaderValues | Refresh,
    };

    explicit GuiChurn(Document *document, int changes = All);

    // Turns the event loop, changing the project at every turn, until done() holds or
    // timeoutMs has passed; false on the time-out. At least a few turns are made.
    bool churnUntil(const std::function<bool()> &done, int timeoutMs = 30000);
    // The same without waiting: the changes go on while the caller turns the loop itself.
    void start();
    void stop();

    int rounds() const { return m_rounds; }
    // The MACs of the nodes it created and has not removed.
    QSet<QString> createdMacs() const { return m_created; }

private:
    void turn();

    Document *m_document;
    int m_changes;
    int m_rounds = 0;
    QSet<QString> m_created;
    QTimer m_timer;
};
