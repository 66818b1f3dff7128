/*
 * Shows a warning line with a log-in link for whichever document is current.
 * onCurrentDocumentChanged() moves the signal connections to the new document, and follow() works
 * out the visibility afresh from that document's state, so the signals need only say that
 * something changed. A click on the link triggers the action "action_login".
 */
#include "project/sessionbanner.h"

#include "app/actionmanager.h"
#include "document/document.h"
#include "document/documentsmanager.h"

#include <QAction>
#include <QBoxLayout>

const char *const SessionBanner::ObjectName = "label_session_ended";

SessionBanner *SessionBanner::addTo(QWidget *window)
{
    auto *banner = new SessionBanner(window);
    if (auto *layout = qobject_cast<QBoxLayout *>(window->layout()))
        layout->insertWidget(0, banner);
    return banner;
}

SessionBanner::SessionBanner(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QLatin1String(ObjectName));
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setStyleSheet(QStringLiteral("QLabel { background: #fff4ce; color: #3b2e00; border: 1px solid #e0c060;"
                                 " padding: 4px 6px; }"));
    // The target "login" is only a marker: the label does not open links itself but emits
    // linkActivated.
    setText(tr("Live data have stopped: the server has ended the session of this project.")
            + QStringLiteral(" <a href=\"login\">") + tr("Log in again") + QStringLiteral("</a>"));
    connect(this, &QLabel::linkActivated, this, &SessionBanner::onLinkActivated);
    DocumentsManager *documents = DocumentsManager::Instance();
    connect(documents, &DocumentsManager::CurrentDocumentChanged, this,
            [this](Document *current, Document *) { onCurrentDocumentChanged(current); });
    // The signal reports later changes only; this call takes up the document that is already
    // current.
    onCurrentDocumentChanged(documents->getCurrentDocument());
}

void SessionBanner::onCurrentDocumentChanged(Document *current)
{
    // Without this, going from one document to another and back would connect the first one twice.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    m_document = current;
    if (current) {
        connect(current, &Document::SessionEnded, this, &SessionBanner::follow);
        connect(current, &Document::SessionResumed, this, &SessionBanner::follow);
    }
    follow();
}

void SessionBanner::follow()
{
    setVisible(m_document && !m_document->isLoadFromFile() && m_document->isSessionEnded());
}

void SessionBanner::onLinkActivated()
{
    if (QAction *login = ActionManager::getInstance()->findAction(QStringLiteral("action_login")))
        login->trigger();
}
