#pragma once

#include "document/eappmode.h"
#include "document/enotify.h"
#include "sync/lsb.h"

#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class DataNode;
class Document;
class IProperties;
class ParamsLoader;
class QAction;

namespace Ui {
class DocWidget;
}

// The main window's centre for the current project: the site tree above the properties
// panel on the left, and on the right the floor-plan view framed by its rulers or, while
// a site is current, the site overview. The panes fold away into splitters that show
// where they went. The workspace follows the bound document's current place, opens its
// stream and, once the stream is up, reads the anchors' and nodes' parameters; the
// location-service action "action_lsb" shows the state of the location service.
class DocWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DocWidget(QWidget *parent = nullptr, Document *document = nullptr);
    ~DocWidget() override;

    void setDocument(Document *document);
    Document *getDocument() const { return m_document; }
    void setMode(eAppMode mode);
    eAppMode getMode() const { return m_mode; }
    void setDefaultLayout();

    // True when a workspace geometry was stored.
    bool loadSettings();
    void saveSettings();

    void refresh();
    void refreshLocations();

    void updateLsbAction();
    // Shows the state's flag and the text on "action_lsb" and its buttons.
    static void updateLsbAction(LSB::eLsbState state, const QString &toolTip);

    static const QList<int> DefaultSplitter1Sizes;
    static const QList<int> DefaultSplitter2Sizes;
    static const QList<int> ReopenedSplitter1Sizes;
    static const QList<int> ReopenedSplitter2Sizes;

public slots:
    void onNotifyPlaceEvent(eNotify code, IProperties *item);
    void onParameterReceived(DataNode *node, QString key, QJsonValue value, bool changed);
    void onFloorplanImageEditor(bool on);
    void onLSB();
    void onLoaderAnchors();
    void onLoaderNodes();
    void onLoaderStart();
    void onLoaderFinish();
    void onSocketStatusChanged(int status);
    void onPlanItemChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void startLoader(ParamsLoader *loader);
    // Stops the loaders started for the bound document and waits until they have ended.
    void stopLoaders();
    void showOverview();
    void showPlanView();
    // Widens the site tree's default width to the names (and counts) of the project's sites
    // and areas, up to half the workspace; the layout follows while it is the default one.
    void fitTreeToNames();

    Ui::DocWidget *ui;
    Document *m_document = nullptr;
    QAction *m_imageEditorAction = nullptr;
    bool m_imageEditorLookedUp = false;
    bool m_loadersStarted = false;
    bool m_shownOnce = false;
    // The panes are laid out by default, not by the user or the stored layout.
    bool m_defaultLayout = false;
    eAppMode m_mode = eNormalMode;
    QList<QPointer<ParamsLoader>> m_loaders;
};
