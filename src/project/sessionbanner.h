#pragma once

#include <QLabel>
#include <QPointer>

class Document;

// A line at the top of a window that shows live data of the project's nodes: while the server
// has ended the current project's session it says that the data have stopped and offers the
// log-in again; otherwise it is hidden.
class SessionBanner : public QLabel
{
    Q_OBJECT
public:
    static const char *const ObjectName; // "label_session_ended"

    // Puts a banner above everything else in the window's box layout.
    static SessionBanner *addTo(QWidget *window);

    explicit SessionBanner(QWidget *parent);

private:
    void onCurrentDocumentChanged(Document *current);
    void follow();
    void onLinkActivated();

    QPointer<Document> m_document;
};
