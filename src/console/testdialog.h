#pragma once

#include "common/sharedsetting.h"
#include "document/iproperties.h"
#include "document/tdoasettings.h"
#include "network/apierror.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

class Anchor;
class ApiProject;
class CoverageLayer;
class DataNode;
class Document;
class FloorPlan;
class ITDiagramItem;
class Location;
class QEventLoop;
class QTreeWidgetItem;
class SubLocation;
class TDOASchedule;
class TrackableObject;
class Zone;

namespace Ui {
class TestDialog;
}

// The developer's test dialog: runs a fixed sequence of create, read, update and delete
// tests against the server of one project, flags every test and group green, yellow or red,
// and shows the last request and reply each test sent. Run modally by the main window's
// testing command.
//
// The tests run one at a time in the GUI thread in ascending order number; the objects they
// make stay in the dialog for the later tests and for the next run. Before it sends, a test
// sets m_path to the request's path: the request and reply records with that path are kept on
// the test's row.
class TestDialog : public QDialog
{
    Q_OBJECT
public:
    // One test: no error means it passed.
    using Handler = std::function<QList<ApiError>()>;

    enum eScore {
        Empty = 0,
        Pending = 1,
        Passed = 2,
        Mixed = 3,
        Failed = 4,
    };

    enum eState {
        Idle = 0,
        Running = 1,
        Stopped = 2,
        Canceled = 3,
    };

    // Data roles of the tree rows.
    enum Role {
        HandlerRole = Qt::UserRole,
        OrderRole = Qt::UserRole + 1,
        ScoreRole = Qt::UserRole + 2,
        RequestRole = Qt::UserRole + 3,
        ReplyRole = Qt::UserRole + 4,
    };

    TestDialog(QWidget *parent, Document *document);
    ~TestDialog() override;

    void init();
    void addAction(const QString &group, const QString &label, Handler handler);
    QTreeWidgetItem *handleParent(const QString &group);
    QTreeWidgetItem *appendItem(QTreeWidgetItem *parent, const QString &label, Handler handler);
    void setScore(QTreeWidgetItem *row, eScore score);
    void updateParent(QTreeWidgetItem *row);
    // Runs every row in order; stops at a request the server refused (its session is gone),
    // every later one being refused too, and returns why (empty when it did not).
    QString run();
    void stop();
    void clear();
    bool readImage();
    void update(eState state);
    void loadSettings();
    void saveSettings();

    // The floor-plan image bytes the tests upload and download.
    QByteArray imageForTests() const { return m_image; }

signals:
    void Quit();

public slots:
    void onSendRequest(const IProperties &request);
    void onRequestReply(const IProperties &reply);
    void onCurrentItemChanged(QTreeWidgetItem *row);
    void reject() override;

private slots:
    void on_button_image_clicked();
    void on_button_start_clicked();
    void on_button_stop_clicked();
    void on_button_continue_clicked();
    void on_button_cancel_clicked();
    void on_button_close_clicked();

private:
    // Register the tests in catalogue order: the objects of a floor plan first, then what refers
    // to them and the deletes that take them off the server again.
    void addObjectTests();
    void addRelationTests();

    // Tests of the stream host, the account lists and the objects of a floor plan.
    QList<ApiError> testReadWsStream();
    QList<ApiError> testReadCompanies();
    QList<ApiError> testReadProjects();
    QList<ApiError> testReadSites();
    QList<ApiError> testInsertSite();
    QList<ApiError> testUpdateSite();
    QList<ApiError> testReadAreas();
    QList<ApiError> testInsertArea();
    QList<ApiError> testUpdateArea();
    QList<ApiError> testReadFloorplans();
    QList<ApiError> testInsertFloorplan();
    QList<ApiError> testUpdateFloorplan();
    QList<ApiError> testReadImage();
    QList<ApiError> testReadAnchors();
    QList<ApiError> testInsertAnchor(Anchor **slot, const QString &name, const QString &type);
    QList<ApiError> testUpdateAnchor(Anchor *anchor, const QString &name);
    QList<ApiError> testReadTrackables();
    QList<ApiError> testInsertTrackable();
    QList<ApiError> testUpdateTrackable();
    QList<ApiError> testReadNodes();
    QList<ApiError> testInsertNode(DataNode **slot, const QString &mac, const QString &nodeType);
    QList<ApiError> testUpdateNode(DataNode *node, const QString &name);

    // Tests of associations, zones, TDOA settings and schedules, coverage, the IT diagram and
    // the closing deletes.
    template <class T, class Delete>
    QList<ApiError> testDeleteItem(T *item, Delete deleteOne);
    QList<ApiError> testReadAssociations(bool anchors);
    QList<ApiError> testOpenWinAssociation(Anchor *anchor);
    QList<ApiError> testOpenToAssociation();
    QList<ApiError> testCloseWinAssociation(Anchor *anchor);
    QList<ApiError> testCloseToAssociation();
    QList<ApiError> testReadZones();
    QList<ApiError> testInsertZone();
    QList<ApiError> testUpdateZone();
    QList<ApiError> testDeleteZone();
    QList<ApiError> testReadTdoaSettings();
    QList<ApiError> testReadSchedules();
    QList<ApiError> testInsertSchedule();
    QList<ApiError> testUpdateSchedule();
    QList<ApiError> testDeleteSchedule();
    QList<ApiError> testReadCoverage();
    QList<ApiError> testInsertCoverage();
    QList<ApiError> testUpdateCoverage();
    QList<ApiError> testReadItDiagram();
    QList<ApiError> testInsertItItem();
    QList<ApiError> testUpdateItItem();
    QList<ApiError> testDeleteNode(DataNode *node);

    // Waits while the run is held by Stop; false when the run was cancelled meanwhile.
    bool waitWhileHeld();
    QString describeRequest(const QHash<QString, QVariant> &request) const;
    QString describeReply(const QHash<QString, QVariant> &reply) const;
    QIcon scoreIcon(eScore score) const;
    // Releases every kept object and table, the ones clear() leaves alone included.
    void releaseAll();

    Ui::TestDialog *ui;
    Document *m_document = nullptr;
    ApiProject *m_api = nullptr;
    int m_count = 0;
    bool m_running = false;
    bool m_cancel = false;
    eState m_state = Idle;
    QEventLoop *m_hold = nullptr;
    QString m_path;
    QTreeWidgetItem *m_current = nullptr;
    TDOASettings m_tdoaSettings;
    QByteArray m_image;
    QList<QIcon> m_icons;

    QHash<QString, Location *> m_sites;
    QHash<QString, TrackableObject *> m_trackables;
    QHash<QString, DataNode *> m_nodes;
    QHash<QString, TDOASchedule *> m_schedules;
    Location *m_site = nullptr;
    SubLocation *m_area = nullptr;
    FloorPlan *m_floorplan = nullptr;
    Anchor *m_bridge = nullptr;
    Anchor *m_anchor = nullptr;
    TrackableObject *m_trackable = nullptr;
    DataNode *m_nodeWin = nullptr;
    DataNode *m_nodeTo = nullptr;
    Zone *m_zone = nullptr;
    TDOASchedule *m_schedule = nullptr;
    CoverageLayer *m_coverageLayer = nullptr;
    ITDiagramItem *m_itItem = nullptr;
    SharedSetting m_storedImage{QStringLiteral("image")}; // written when this copy changed it
};

Q_DECLARE_METATYPE(TestDialog::Handler)
