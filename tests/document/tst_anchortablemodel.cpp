/*
 * Checks that the Area column of two tables, one in LsbDialog and one in InactiveAnchorsDialog,
 * follows edits made to the place tree. Each data row names a change and the area names expected
 * after it; the test builds a fresh document, shows both dialogs, applies the change through
 * PlaceModel and compares what the tables signalled and what they show. AreaColumn does the
 * reading for either table. Order matters there: areas() forgets the signals recorded so far, so
 * repainted() has to be asked before the closing areas().
 */
#include "support/currentdocumentreset.h"
#include "support/documentbuilder.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include "document/anchor.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/location.h"
#include "document/metatypes.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "schedule/inactiveanchorsdialog.h"
#include "schedule/inactiveanchorsmodel.h"
#include "sync/lsbanchorsmodel.h"
#include "sync/lsbdialog.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// A1 and A2 in the hall, B1 in the annex, each a master on its own radio node, so that both
// the location-service table and the inactive anchors table list all three.
const char *const kProject = R"({"anchors": [
    {"name": "A1", "area": "Hall", "mac": "00AC000000000001", "sync_cfg": {"role": 2, "slot": 0, "sfd": 500}},
    {"name": "A2", "area": "Hall", "mac": "00AC000000000002", "sync_cfg": {"role": 2, "slot": 1, "sfd": 500}},
    {"name": "B1", "area": "Annex", "mac": "00AC000000000003", "sync_cfg": {"role": 2, "slot": 2, "sfd": 500}}]})";

// One table as a person reads it: the Area cell of each anchor by name, and whether the
// view was told to repaint the Area column since the last look.
class AreaColumn
{
public:
    // The spy attaches to the model the view has at this moment, so the dialog must have set its
    // model already; a model set later would not be watched.
    AreaColumn(QTableView *view, int nameColumn, int areaColumn)
        : m_view(view)
        , m_nameColumn(nameColumn)
        , m_areaColumn(areaColumn)
        , m_changes(view->model(), &QAbstractItemModel::dataChanged)
    {
    }

    // Keyed by name, so the order of the rows does not matter, but two anchors of the same name
    // would collapse into one entry. Clearing the spy starts a new period for repainted().
    QMap<QString, QString> areas()
    {
        m_changes.clear();
        const QAbstractItemModel *model = m_view->model();
        QMap<QString, QString> out;
        for (int row = 0; row < model->rowCount(); ++row)
            out.insert(model->index(row, m_nameColumn).data().toString(),
                       model->index(row, m_areaColumn).data().toString());
        return out;
    }

    // Accepts only a single signal that spans the first to the last row and includes the Area
    // column. With three rows, one signal for rows 0 to 2 counts, while three signals of one row
    // each do not.
    bool repainted() const
    {
        const int rows = m_view->model()->rowCount();
        for (const QList<QVariant> &change : m_changes) {
            const auto topLeft = change.at(0).value<QModelIndex>();
            const auto bottomRight = change.at(1).value<QModelIndex>();
            if (topLeft.row() == 0 && bottomRight.row() == rows - 1 && topLeft.column() <= m_areaColumn
                && bottomRight.column() >= m_areaColumn)
                return true;
        }
        return false;
    }

private:
    QTableView *m_view;
    int m_nameColumn;
    int m_areaColumn;
    QSignalSpy m_changes;
};

} // namespace

class TestAnchorTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void areaColumnFollowsThePlaces_data();
    void areaColumnFollowsThePlaces();
};

void TestAnchorTableModel::initTestCase()
{
    registerDocumentMetaTypes();
    // Removing a key also removes the keys below it, so nothing stored under these two groups is
    // carried over from an earlier run.
    QSettings().remove(QStringLiteral("LsbDialog"));
    QSettings().remove(QStringLiteral("InactiveAnchorsDialog"));
}

// "hall" is the text expected for both A1 and A2, "annex" the one for B1. An empty text means that
// the anchor stays listed but shows no area.
void TestAnchorTableModel::areaColumnFollowsThePlaces_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("hall");
    QTest::addColumn<QString>("annex");

    QTest::newRow("area renamed") << "rename" << "Quay hall" << "Annex";
    QTest::newRow("area renamed twice") << "rename twice" << "Dock hall" << "Annex";
    QTest::newRow("area taken out") << "take out" << "Hall" << "";
    QTest::newRow("area deleted") << "delete" << "Hall" << "";
    // The final texts equal the initial ones here, so the repaint check and the look taken halfway
    // are what show that the tables reacted.
    QTest::newRow("area moved to another site") << "move" << "Hall" << "Annex";
    QTest::newRow("floor plan renamed") << "rename plan" << "Hall" << "Annex";
}

void TestAnchorTableModel::areaColumnFollowsThePlaces()
{
    QFETCH(QString, change);
    QFETCH(QString, hall);
    QFETCH(QString, annex);

    std::unique_ptr<Document> document = DocumentBuilder::build(QString::fromLatin1(kProject));
    DocumentsManager::Instance()->setCurrentDocument(document.get());
    // Locals are destroyed in reverse order: both dialogs go first, then this object, and the
    // document last, so neither the dialogs nor the reset outlive the document.
    CurrentDocumentReset reset;
    auto lsb = std::make_unique<LsbDialog>(nullptr, document.get());
    lsb->show();
    // Unlike LsbDialog this dialog is handed no document; the manager's current document is
    // already set when it is built.
    auto inactive = std::make_unique<InactiveAnchorsDialog>(nullptr);
    inactive->show();
    AreaColumn lsbTable(child<QTableView>(lsb.get(), "table_view"), LsbAnchorsModel::ColumnName,
                        LsbAnchorsModel::ColumnArea);
    AreaColumn inactiveTable(child<QTableView>(inactive.get(), "table"), InactiveAnchorsModel::ColumnName,
                             InactiveAnchorsModel::ColumnArea);
    const QMap<QString, QString> before{{"A1", "Hall"}, {"A2", "Hall"}, {"B1", "Annex"}};
    // Besides checking the starting point, these two reads drop the signals raised while the
    // dialogs were set up, so a later repaint belongs to the change under test.
    QCOMPARE(lsbTable.areas(), before);
    QCOMPARE(inactiveTable.areas(), before);

    PlaceModel *places = document->getPlaceModel();
    // The areas are looked up by name before the change, because the change may rename them or
    // take them out.
    SubLocation *hallArea = DocumentBuilder::area(document.get(), "Hall");
    SubLocation *annexArea = DocumentBuilder::area(document.get(), "Annex");
    // An area taken out of the tree is the taker's to delete.
    std::unique_ptr<SubLocation> takenOut;
    // The new name must be in the item before the update is announced, so that whoever reacts to
    // the update reads the new name.
    auto rename = [places](SubLocation *area, const QString &name) {
        area->insert(QStringLiteral("name"), name);
        places->updateSubLocation(area);
    };
    if (change == "rename") {
        rename(hallArea, "Quay hall");
    } else if (change == "rename twice") {
        rename(hallArea, "Quay hall");
        // These reads also clear both spies, so the repaint checked at the end must come from the
        // second rename and not from the first.
        QCOMPARE(lsbTable.areas().value("A1"), QStringLiteral("Quay hall"));
        QCOMPARE(inactiveTable.areas().value("A1"), QStringLiteral("Quay hall"));
        rename(hallArea, "Dock hall");
    } else if (change == "take out") {
        places->removeSubLocation(annexArea);
        takenOut.reset(annexArea);
    } else if (change == "delete") {
        // Here the model disposes of the area itself, so takenOut stays empty and annexArea is not
        // touched again.
        places->deleteSubLocation(annexArea);
    } else if (change == "move") {
        places->removeSubLocation(annexArea);
        // While the area is out of the tree B1 shows an empty text. This read restarts the record
        // of the first table only: its repaint must come from putting the area back, while the
        // second table's record still holds the removal.
        QCOMPARE(lsbTable.areas().value("B1"), QString());
        Location *yard = places->insertLocation();
        QList<SubLocation *> moved{annexArea};
        // The area's reference to its site is changed before the site takes it over and the update
        // goes out, so both sides agree by then.
        annexArea->insert(QStringLiteral("location_uid"), yard->getUID());
        yard->setSubLocationItems(moved);
        places->updateSubLocation(annexArea);
    } else if (change == "rename plan") {
        FloorPlan *plan = DocumentBuilder::plan(document.get(), "Hall");
        plan->insert(QStringLiteral("display_name"), QStringLiteral("Upper plan"));
        places->updateFloorPlan(plan);
    }

    // Only a change of an area repaints the column; a floor plan names no area.
    const bool areaChanged = change != "rename plan";
    QCOMPARE(lsbTable.repainted(), areaChanged);
    QCOMPARE(inactiveTable.repainted(), areaChanged);
    const QMap<QString, QString> after{{"A1", hall}, {"A2", hall}, {"B1", annex}};
    QCOMPARE(lsbTable.areas(), after);
    QCOMPARE(inactiveTable.areas(), after);
}

MORVANDE_TEST_MAIN(TestAnchorTableModel)
#include "tst_anchortablemodel.moc"
