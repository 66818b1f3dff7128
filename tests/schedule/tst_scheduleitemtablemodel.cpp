/*
 * Checks the table model that lists a schedule's connectors, one row each, followed by an entry
 * row for typing a new one. Site joins a document, a view, the model and one schedule and relays
 * connector notifications; a test adds anchors and connectors, calls show() and then reads cells
 * by role or edits them. Fixed tables cover texts, flags, validation, colours and the area filter.
 * Two seeded random tests apply long series of changes and compare what the model kept up to date
 * with a plain walk through its rows, with newly made records or with a newly built model.
 */
#include "app/vornsetting.h"
#include "document/anchor.h"
#include "document/datanode.h"
#include "document/document.h"
#include "document/location.h"
#include "document/nodeparameters.h"
#include "document/nodesmodel.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "schedule/scheduleitemtablemodel.h"
#include "support/nodeitemfactory.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <cmath>
#include <limits>

using Model = ScheduleItemTableModel;
using Flag = ScheduleItemTableModel::ModelItem::Flag;

namespace {

// Starts the tooltip lines that report errors. The distance lines start with "Warning: " instead
// and are written out in full.
const QString kError = QStringLiteral("Error: ");

// A document with one schedule and the connector table over it, the TDOA model's item
// notifications relayed to the table as its view does.
struct Site {
    // Declared before the view, so it outlives it on destruction. The model is a child of the view
    // and is deleted with it, while the document still exists.
    Document document;
    QTableView view;
    Model *model = new Model(&view);
    TDOASchedule *schedule = new TDOASchedule;

    Site()
    {
        view.setModel(model);
        tdoa()->setSchedules({schedule});
        // The model is the context of the connection, so the relay ends when the model is
        // destroyed.
        QObject::connect(tdoa(), &TDOAModel::NotifyScheduleItemEvent, model,
                         [this](eNotify code, TDOAScheduleItem *item) { forwardNotify(model, code, item); });
    }

    NodesModel *nodes() { return document.getNodesModel(); }
    TDOAModel *tdoa() { return document.getTDOAModel(); }

    // An anchor named after its uid; with a MAC, an associated radio node whose short
    // address is the MAC's last four characters.
    Anchor *anchor(const QString &uid, double xMm = 0, double yMm = 0, const QString &area = "area",
                   const QString &mac = QString())
    {
        // The factory takes the name first and the uid second. Both are the uid here;
        // sortsBySource calls the factory itself to make them differ.
        Anchor *item = NodeItemFactory::anchor(uid, uid, area, xMm, yMm);
        nodes()->insertAnchor(item, false);
        if (!mac.isEmpty()) {
            // The association is given nothing but the MAC, so the node that has this MAC is
            // inserted first.
            nodes()->insertNode(NodeItemFactory::node(QString(), mac), false);
            nodes()->createAssociation(item, mac);
        }
        return item;
    }

    TDOAScheduleItem *connector(const QString &src, const QString &dst, const QString &slot = "1",
                                int dimension = 2, double marginMm = 0)
    {
        // An empty end is left out of the item altogether, so the key is missing rather than
        // empty. The margin is in millimetres. The item goes straight into the schedule and not
        // through the TDOA model, so connectors are normally added before show().
        auto *item = new TDOAScheduleItem(nullptr);
        if (!src.isEmpty())
            item->insert("src_uid", src);
        if (!dst.isEmpty())
            item->insert("dst_uid", dst);
        item->insert("dimension", dimension);
        item->insert("margin", marginMm);
        item->setSlot(slot);
        schedule->appendItem(item);
        return item;
    }

    // Selects the schedule, then puts the view in the mode and hands the table the document.
    void show(int mode = TDOAScheduleView::Planned)
    {
        // The document is set first, so the selection and the mode change reach a table that is
        // already attached.
        model->setDocument(&document);
        tdoa()->selectSchedule(schedule);
        tdoa()->setViewMode(mode);
    }

    int row(TDOAScheduleItem *item) const { return model->findDataRow(item); }
    QVariant cell(TDOAScheduleItem *item, int column, int role = Qt::DisplayRole) const
    {
        return model->index(row(item), column).data(role);
    }
    QString text(TDOAScheduleItem *item, int column, int role = Qt::DisplayRole) const
    {
        // A cell without a value turns into an empty string, which is why the expected lists below
        // write "" for no tooltip.
        return cell(item, column, role).toString();
    }
    QString tip(TDOAScheduleItem *item, int column) const { return text(item, column, Qt::ToolTipRole); }
    QColor colour(TDOAScheduleItem *item, int column, int role) const
    {
        // A cell without a colour gives a default, invalid QColor. The tint test uses such a
        // colour as its "plain" value.
        return cell(item, column, role).value<QColor>();
    }

    // Slot texts of the connector rows in row order.
    QStringList slotTexts() const
    {
        QStringList texts;
        // recordCount() covers the connectors and leaves out the entry row, which rowCount()
        // includes while it is shown.
        for (int row = 0; row < model->recordCount(); ++row)
            texts.append(model->index(row, Model::ColumnSlot).data().toString());
        return texts;
    }

    // Every connector cell has the error icon exactly when it has a tooltip.
    bool iconsMatchTooltips() const
    {
        for (int row = 0; row < model->recordCount(); ++row) {
            for (int column = 0; column < Model::ColumnCount; ++column) {
                const QModelIndex index = model->index(row, column);
                const bool icon = index.data(Qt::DecorationRole).isValid();
                const bool tooltip = index.data(Qt::ToolTipRole).isValid();
                if (icon != tooltip) {
                    // Names the cell, because the bool alone would not tell which one disagreed.
                    qWarning("row %d column %d: icon %d, tooltip %d", row, column, icon, tooltip);
                    return false;
                }
            }
        }
        return true;
    }

    // A site of two areas, the site itself first.
    struct Places {
        Location *site;
        SubLocation *first;
        SubLocation *second;
    };
    Places twoAreas()
    {
        PlaceModel *places = document.getPlaceModel();
        Location *location = places->insertLocation();
        // Braced initialisers are evaluated left to right, so first is inserted before second.
        return {location, places->insertSubLocation(location), places->insertSubLocation(location)};
    }

    void report(Anchor *anchor, const QString &key, const QJsonValue &value)
    {
        // Hands the value over as if it had arrived from the radio node. The anchor must have been
        // made with a MAC, since the report goes in through its child node.
        nodes()->onLoaderHandleByNode(anchor->getChildNode(), key, value, false);
    }
};

QJsonArray biasReport(const QString &addr, int bias, int lqi)
{
    // A report with a single heard neighbour. The bias is given in thousandths of what the table
    // shows: 1234 with lqi 87 appears as "1.234:[87]".
    return QJsonArray{QJsonObject{{"addr", addr}, {"bias", bias}, {"lqi", lqi}}};
}

} // namespace

class TestScheduleItemTableModel : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Runs before every test and every data row. The default dimension and the two settings
        // are shared by the whole process, and dimensionEdits and anchorNames change them, so
        // without this reset the outcome would depend on the order of the tests.
        TDOAScheduleItem::setDefaultDimension(2);
        VornSetting::getInstance()->remove("show_anchor_name");
        VornSetting::getInstance()->remove("show_anchor_mac");
    }

    void layoutAndEntryRow()
    {
        Site site;
        site.anchor("A");
        site.anchor("B");
        TDOAScheduleItem *ab = site.connector("A", "B");
        site.model->setDocument(&site.document);
        // The view holds the connector, but no schedule is selected.
        site.tdoa()->getScheduleView()->updatePlanSchedule(site.schedule);
        site.model->refresh();
        QCOMPARE(site.model->recordCount(), 1);
        // Records and rows are separate things: the connector has its record, but without a
        // selected schedule no row is shown, not even the entry row.
        QCOMPARE(site.model->rowCount(), 0);

        site.show();
        // One connector and the entry row.
        QCOMPARE(site.model->rowCount(), 2);
        QCOMPARE(site.model->columnCount(), 8);
        QStringList headers;
        // Goes one column past the last on purpose; the header there must be empty, as the final
        // "" expects.
        for (int column = 0; column <= Model::ColumnCount; ++column)
            headers << site.model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, QStringList({"Source", "Destination", "Slot", "Bias", "Dimension", "Distance",
                                       "Boundary", "Margin", ""}));
        QCOMPARE(site.model->headerData(0, Qt::Vertical).toString(), QString("1"));
        QCOMPARE(site.model->headerData(1, Qt::Vertical).toString(), QString("*"));
        // The entry row shows nothing in any of these roles, although its cells can be edited.
        for (const int role : {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole, Qt::ForegroundRole, Qt::UserRole})
            QVERIFY(!site.model->index(1, Model::ColumnSlot).data(role).isValid());
        QCOMPARE(site.model->getData(1), nullptr);

        site.tdoa()->removeScheduleItem(ab);
        // With its one connector gone the table keeps the entry row, which moves up to row 0
        // together with its "*" header.
        QCOMPARE(site.model->rowCount(), 1);
        QCOMPARE(site.model->headerData(0, Qt::Vertical).toString(), QString("*"));
    }

    void cellFlags_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("entryRow");
        QTest::addColumn<QList<int>>("flagsByColumn");
        const int s = Qt::ItemIsSelectable;
        const int e = Qt::ItemIsEnabled;
        const int edit = s | e | Qt::ItemIsEditable;
        const int check = s | e | Qt::ItemIsUserCheckable;
        // Bias and Distance are not editable in any case. Boundary is a check box on a connector
        // but a plain cell in the entry row, which has no connector to carry the value. Locking
        // makes every cell read-only.
        QTest::newRow("connector") << false << false << QList<int>{edit, edit, edit, s | e, edit, s | e, check, edit};
        QTest::newRow("entry row") << false << true << QList<int>{edit, edit, edit, s | e, edit, s | e, s | e, edit};
        QTest::newRow("locked") << true << false << QList<int>{s | e, s | e, s | e, s | e, s | e, s | e, s | e, s | e};
    }

    void cellFlags()
    {
        QFETCH(bool, locked);
        QFETCH(bool, entryRow);
        QFETCH(QList<int>, flagsByColumn);
        Site site;
        site.anchor("A");
        // A connector from an anchor to itself is valid with dimension 0, so one anchor is enough
        // here.
        site.connector("A", "A", "1", 0);
        site.show();
        site.model->setLockScheduleEdges(locked);
        // The lock also takes the entry row away, leaving 1 row instead of 2.
        QCOMPARE(site.model->rowCount(), locked ? 1 : 2);
        QList<int> flags;
        for (int column = 0; column < Model::ColumnCount; ++column)
            flags << int(site.model->flags(site.model->index(entryRow ? 1 : 0, column)));
        QCOMPARE(flags, flagsByColumn);
        // An invalid index is reported as selectable and nothing more.
        QCOMPARE(int(site.model->flags(QModelIndex())), int(Qt::ItemIsSelectable));
    }

    void refusedEdits()
    {
        Site site;
        Anchor *a = site.anchor("A");
        TDOAScheduleItem *item = site.connector("A", "A", "1", 0, 2000);
        site.show();
        const QModelIndex margin = site.model->index(0, Model::ColumnMargin);
        // Each of these edits fails for its own reason: a role that does not edit, text that is no
        // number, an infinite margin, dimension 5, the Distance column, Boundary without the check
        // role, a check state for Margin, and a check state in the entry row.
        QVERIFY(!site.model->setData(margin, 5.0, Qt::DisplayRole));
        QVERIFY(!site.model->setData(margin, "many"));
        QVERIFY(!site.model->setData(margin, qInf()));
        QVERIFY(!site.model->setData(site.model->index(0, Model::ColumnDimension), 5));
        QVERIFY(!site.model->setData(site.model->index(0, Model::ColumnDistance), 5));
        QVERIFY(!site.model->setData(site.model->index(0, Model::ColumnBoundary), 1));
        QVERIFY(!site.model->setData(site.model->index(0, Model::ColumnMargin), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!site.model->setData(site.model->index(1, Model::ColumnBoundary), Qt::Checked, Qt::CheckStateRole));
        // A pointer that is no anchor of this document.
        Anchor stranger;
        // The pointer leads to a real Anchor object, but one that was never inserted into this
        // document, so it must not become an end of the connector.
        QVERIFY(!site.model->setData(site.model->index(0, Model::ColumnSource),
                                     QVariant::fromValue(static_cast<void *>(&stranger))));
        // The refused edits left the item's values alone, and the attempt on the entry row added
        // no connector.
        QCOMPARE(item->getDouble("margin"), 2000.0);
        QCOMPARE(item->getString("src_uid"), QString("A"));
        QCOMPARE(site.schedule->getItems().size(), 1);

        site.model->setLockScheduleEdges(true);
        // This margin would be accepted without the lock, so it is the lock that refuses it.
        QVERIFY(!site.model->setData(margin, 3.0));
        site.model->setLockScheduleEdges(false);
        // Once unlocked, an anchor of the document is accepted, even the one that is already the
        // source.
        QVERIFY(site.model->setData(site.model->index(0, Model::ColumnSource),
                                    QVariant::fromValue(static_cast<void *>(a))));

        // A model without a document refuses edits as well.
        Model lonely;
        QVERIFY(!lonely.setData(lonely.index(0, Model::ColumnMargin), 3.0));
    }

    void anchorNames_data()
    {
        QTest::addColumn<bool>("showName");
        QTest::addColumn<bool>("showMac");
        QTest::addColumn<QString>("association");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name and loaded MAC") << true << true << "loaded" << "A1 (AABBCCDDEEFF)";
        QTest::newRow("MAC only") << false << true << "loaded" << "(AABBCCDDEEFF)";
        QTest::newRow("associated later") << true << true << "created" << "A1 (AABBCCDDEEFF)";
        // Once the association is closed the cell says so instead of keeping the old address.
        QTest::newRow("association closed") << true << true << "closed" << "A1 (unassociated)";
        // With both settings off the name is shown anyway, so the cell does not end up empty.
        QTest::newRow("both off") << false << false << "loaded" << "A1";
        QTest::newRow("name only") << true << false << "created" << "A1";
    }

    void anchorNames()
    {
        QFETCH(bool, showName);
        QFETCH(bool, showMac);
        QFETCH(QString, association);
        QFETCH(QString, shown);
        VornSetting::getInstance()->insert("show_anchor_name", showName);
        VornSetting::getInstance()->insert("show_anchor_mac", showMac);
        Site site;
        Anchor *anchor = site.anchor("a1");
        anchor->insert("name", "A1");
        if (association == "loaded") {
            // Sets nothing but the stored address, without any radio node in the document. The
            // cell must be able to show the address from the anchor alone.
            anchor->insert("mac_address", "AABBCCDDEEFF");
        } else {
            // The node has the address in lower case and the association names it in upper case.
            // They must still find each other, and the cell shows upper case.
            site.nodes()->insertNode(NodeItemFactory::node("n1", "aabbccddeeff"), false);
            site.nodes()->createAssociation(anchor, QString("AABBCCDDEEFF"));
            if (association == "closed")
                site.nodes()->deleteAssociation(anchor);
        }
        TDOAScheduleItem *item = site.connector("a1", "a1", "1", 0);
        site.show();
        QCOMPARE(site.text(item, Model::ColumnSource), shown);
        QCOMPARE(site.text(item, Model::ColumnDestination), shown);
    }

    void distanceAndMissingAnchors_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<double>("xMm");
        QTest::addColumn<QVariant>("distance");
        // Metres with one decimal, cut off and not rounded: 12345 mm gives 12.3, and 99 mm gives
        // 0.0 where rounding would give 0.1.
        QTest::newRow("12345 mm") << "B" << 12345.0 << QVariant(12.3);
        QTest::newRow("99 mm") << "B" << 99.0 << QVariant(0.0);
        QTest::newRow("no destination") << "gone" << 12345.0 << QVariant();
    }

    void distanceAndMissingAnchors()
    {
        QFETCH(QString, destination);
        QFETCH(double, xMm);
        QFETCH(QVariant, distance);
        Site site;
        site.anchor("A");
        site.anchor("B", xMm);
        TDOAScheduleItem *item = site.connector("A", destination);
        site.show();
        QCOMPARE(site.cell(item, Model::ColumnDistance), distance);
        // Just the connector whose destination anchor exists has a text in that column.
        QCOMPARE(site.cell(item, Model::ColumnDestination).isValid(), destination == "B");
    }

    void liveDestinationShowsItsMac()
    {
        Site site;
        site.anchor("A");
        TDOAScheduleItem *item = site.connector("A", "unknown");
        site.show();
        // Set after show() and without a refresh. No anchor is called "unknown", so the cell falls
        // back to the address in the live data and puts it in square brackets.
        item->insert("alive", QVariantMap{{"dst_mac", "12AB"}});
        QCOMPARE(site.text(item, Model::ColumnDestination), QString("[12AB]"));
        QVERIFY(!site.cell(site.connector("unknown", "A"), Model::ColumnSource).isValid());
    }

    // Planned and live values side by side: Dimension, Boundary, Margin, their tooltips and
    // the Boundary check box.
    void plannedAndLiveValues_data()
    {
        // The view's mode as a number: the row names pair 1 with the plan and 3 with the
        // comparison.
        QTest::addColumn<int>("mode");
        // The value of item_kind: 1 for a connector found only in the plan, 2 for one found only
        // live, 3 for both. With 0 the test takes the key out of the item.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("planned");
        QTest::addColumn<QVariantMap>("live");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("tooltips");
        QTest::addColumn<QVariant>("checkState");
        const QString differs = kError + "different arguments\n";
        const QVariantMap plan{{"dimension", 2}, {"edge_type", 1}, {"margin", 3000}};
        QVariantMap otherMargin = plan;
        otherMargin["margin"] = 3500.0;
        // Live values are doubles while the dimension and edge type of the plan are ints, so the
        // comparison has to go by value and not by type.
        QVariantMap everyOther{{"dimension", 1.0}, {"edge_type", 0.0}, {"margin", 3500.0}};

        QTest::newRow("plan mode") << 1 << 0 << plan << QVariantMap() << QStringList{"2", "Yes", "3"}
                                   << QStringList{"", "", ""} << QVariant(int(Qt::Checked));
        // The live value comes before the planned one: 3500 mm against 3000 mm reads "3.5/3".
        // Equal values are written once, as the dimension shows here.
        QTest::newRow("live margin differs") << 3 << 3 << plan << otherMargin
                                             << QStringList{"2", "Yes", "3.5/3"} << QStringList{"", "", differs}
                                             << QVariant();
        QTest::newRow("everything differs") << 3 << 3 << plan << everyOther << QStringList{"1/2", "No/Yes", "3.5/3"}
                                            << QStringList{differs, differs, differs} << QVariant();
        // 2.0 against 2 and 3000.0 against 3000 count as equal, so there is no pair and no
        // tooltip.
        QTest::newRow("same live values") << 3 << 3 << plan << QVariantMap{{"dimension", 2.0}, {"edge_type", 1.0}, {"margin", 3000.0}}
                                          << QStringList{"2", "Yes", "3"} << QStringList{"", "", ""} << QVariant();
        // For a connector on one side only, Dimension and Margin show the planned value. Boundary
        // still shows both, a missing live value reading as "No". The difference is not reported
        // as an error in these rows.
        QTest::newRow("compare, only planned") << 3 << 1 << plan << QVariantMap() << QStringList{"2", "No/Yes", "3"}
                                               << QStringList{"", "", ""} << QVariant();
        QTest::newRow("compare, only live") << 3 << 2 << plan << everyOther << QStringList{"2", "No/Yes", "3"}
                                            << QStringList{"", "", ""} << QVariant();
        QVariantMap noEdge = plan;
        noEdge.remove("edge_type");
        // Without edge_type the text is empty, but the check box is still there and unchecked.
        QTest::newRow("no boundary") << 1 << 0 << noEdge << QVariantMap() << QStringList{"2", "", "3"}
                                     << QStringList{"", "", ""} << QVariant(int(Qt::Unchecked));
    }

    void plannedAndLiveValues()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        QFETCH(QVariantMap, planned);
        QFETCH(QVariantMap, live);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, tooltips);
        QFETCH(QVariant, checkState);
        Site site;
        site.anchor("A");
        site.anchor("B", 1000);
        TDOAScheduleItem *item = site.connector("A", "B");
        site.show(mode);
        // Taken out first, so the planned map alone decides whether the key exists. The item is
        // changed after show(), and the cells read it when asked, so no refresh is needed.
        item->remove("edge_type");
        for (auto it = planned.cbegin(); it != planned.cend(); ++it)
            item->insert(it.key(), it.value());
        if (kind)
            item->insert("item_kind", kind);
        else
            item->remove("item_kind");
        if (!live.isEmpty())
            item->insert("alive", live);
        const QList<int> columns{Model::ColumnDimension, Model::ColumnBoundary, Model::ColumnMargin};
        QStringList texts;
        QStringList tips;
        for (const int column : columns) {
            texts << site.text(item, column);
            tips << site.tip(item, column);
        }
        QCOMPARE(texts, shown);
        QCOMPARE(tips, tooltips);
        const QVariant state = site.cell(item, Model::ColumnBoundary, Qt::CheckStateRole);
        // Validity is compared before the value: an invalid state would convert to 0, which is
        // also Qt::Unchecked.
        QCOMPARE(state.isValid(), checkState.isValid());
        if (checkState.isValid())
            QCOMPARE(state.toInt(), checkState.toInt());
        QVERIFY(site.iconsMatchTooltips());
    }

    void marginEdits_data()
    {
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("storedMm");
        QTest::newRow("2.1 m") << 2.1 << 2100.0;
        QTest::newRow("1.2345 m") << 1.2345 << 1234.5;
        // Entered in metres and stored in quarter millimetres: 0.015625 m is 15.625 mm or 62.5
        // quarters, which rounds up to 63 quarters, that is 15.75 mm.
        QTest::newRow("half a quarter millimetre rounds up") << 0.015625 << 15.75;
    }

    void marginEdits()
    {
        QFETCH(double, metres);
        QFETCH(double, storedMm);
        Site site;
        site.anchor("A");
        site.anchor("B");
        TDOAScheduleItem *item = site.connector("A", "B");
        site.show();
        // Created after show(), so the one Update counted below comes from the edit and not from
        // filling the table.
        QSignalSpy updates(site.tdoa(), &TDOAModel::NotifyScheduleItemEvent);
        QVERIFY(site.model->setData(site.model->index(site.row(item), Model::ColumnMargin), metres));
        QCOMPARE(item->getDouble("margin"), storedMm);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.at(0).at(0).value<eNotify>(), Update);
        QVERIFY(site.schedule->isChanged());
    }

    // A margin outside what the schedule's version carries is refused and the stored one kept.
    void marginRange_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<double>("metres");
        QTest::addColumn<bool>("accepted");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (const int version : {1, 2}) {
            // The limits are given in millimetres and the edits are made in metres.
            const double largest = (version == 1 ? TDOAScheduleItem::MaxMarginMmV1 : TDOAScheduleItem::MaxMarginMmV2)
                                   / 1000.0;
            QTest::addRow("v%d: -1 m", version) << version << -1.0 << false;
            // One quarter millimetre is a whole storage step, so rounding cannot turn this value
            // into an accepted 0.
            QTest::addRow("v%d: a quarter millimetre below 0", version) << version << -0.00025 << false;
            QTest::addRow("v%d: 0", version) << version << 0.0 << true;
            // Whether 50 m is accepted depends on the version, so the expectation is taken from
            // its limit.
            QTest::addRow("v%d: 50 m", version) << version << 50.0 << (largest >= 50.0);
            QTest::addRow("v%d: the largest", version) << version << largest << true;
            QTest::addRow("v%d: a step above the largest", version) << version << largest + 0.25 << false;
            // 3e6 m is 3e9 mm, more than a 32-bit int holds. The range has to be checked before
            // any conversion to int.
            QTest::addRow("v%d: 3e6 m", version) << version << 3e6 << false;
            // Finite in metres, but multiplying by 1000 overflows a double to infinity.
            QTest::addRow("v%d: 1e308 m", version) << version << 1e308 << false;
            // NaN compares false with everything, so a check that merely asks "below 0 or above
            // the largest" would let it through.
            QTest::addRow("v%d: NaN", version) << version << nan << false;
        }
    }

    void marginRange()
    {
        QFETCH(int, version);
        QFETCH(double, metres);
        QFETCH(bool, accepted);
        Site site;
        // The version decides the limit, so it is set before the edit.
        site.schedule->setTDOAVersion(version);
        site.anchor("A");
        site.anchor("B");
        TDOAScheduleItem *item = site.connector("A", "B", "1", 2, 2500);
        site.show();
        QSignalSpy updates(site.tdoa(), &TDOAModel::NotifyScheduleItemEvent);
        QCOMPARE(site.model->setData(site.model->index(site.row(item), Model::ColumnMargin), metres), accepted);
        // metres * 4000 counts quarter millimetres, and dividing by 4 gives millimetres again: 50
        // m is 200000 quarters and 50000 mm. After a refusal the 2500 set above is still there.
        QCOMPARE(item->getDouble("margin"), accepted ? std::round(metres * 4000.0) / 4.0 : 2500.0);
        // A refused edit is not announced either.
        QCOMPARE(updates.isEmpty(), !accepted);
    }

    void dimensionEdits_data()
    {
        QTest::addColumn<double>("marginMm");
        QTest::addColumn<int>("dimension");
        QTest::addColumn<double>("expectedMarginMm");
        // Dimension 1 needs a margin of at least 1 m. A smaller one is replaced by 3 m: 500 mm
        // becomes 3000, while exactly 1000 stays. Dimension 2 has no such lower limit.
        QTest::newRow("linear raises a small margin") << 500.0 << 1 << 3000.0;
        QTest::newRow("linear keeps 1 m") << 1000.0 << 1 << 1000.0;
        QTest::newRow("two-dimensional keeps any") << 500.0 << 2 << 500.0;
        // A margin beyond int (from a file) is large, not below 1 m.
        QTest::newRow("linear keeps a margin beyond int") << 3e9 << 1 << 3e9;
    }

    void dimensionEdits()
    {
        QFETCH(double, marginMm);
        QFETCH(int, dimension);
        QFETCH(double, expectedMarginMm);
        Site site;
        site.anchor("A");
        site.anchor("B");
        TDOAScheduleItem *item = site.connector("A", "B", "1", 2, marginMm);
        site.show();
        QVERIFY(site.model->setData(site.model->index(site.row(item), Model::ColumnDimension), dimension));
        QCOMPARE(item->getDimension(), dimension);
        QCOMPARE(item->getDouble("margin"), expectedMarginMm);
        // The next new connector takes the dimension set last.
        QCOMPARE(TDOAScheduleItem(nullptr).getDimension(), dimension);
    }

    void boundaryAndAnchorEdits()
    {
        Site site;
        site.anchor("A");
        Anchor *b = site.anchor("B");
        // Starts as a connector from A to itself with dimension 0, so the later change of the
        // destination has to raise the dimension.
        TDOAScheduleItem *item = site.connector("A", "A", "1", 0);
        site.show();
        QVERIFY(site.model->setData(site.model->index(0, Model::ColumnBoundary), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(item->getInt("edge_type"), 1);
        QCOMPARE(site.cell(item, Model::ColumnBoundary, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Anchors are passed as void pointers inside a QVariant, the same form that the edit role
        // returns further down.
        QVERIFY(site.model->setData(site.model->index(0, Model::ColumnDestination),
                                    QVariant::fromValue(static_cast<void *>(b))));
        QCOMPARE(item->getString("dst_uid"), QString("B"));
        // The TDOA model makes a connector between two anchors at least one-dimensional.
        QCOMPARE(item->getDimension(), 1);
        QCOMPARE(site.text(item, Model::ColumnDestination), QString("B"));
        QCOMPARE(site.cell(item, Model::ColumnDestination, Qt::EditRole).value<void *>(), static_cast<void *>(b));
        // An invalid value clears the end. The key is removed rather than set to an empty string,
        // and the tooltip then reports the missing destination.
        QVERIFY(site.model->setData(site.model->index(0, Model::ColumnDestination), QVariant()));
        QVERIFY(!item->contains("dst_uid"));
        QCOMPARE(site.tip(item, Model::ColumnDestination), kError + "Destination does not exist\n");
    }

    void slotTypedIntoEntryRowAddsConnector()
    {
        Site site;
        site.anchor("A");
        site.anchor("B");
        site.connector("A", "B", "1");
        site.connector("B", "A", "2");
        site.show();
        // Row 2 is the entry row below two connectors. The view's current cell is put there, as it
        // would be for a user who types into it.
        site.view.setCurrentIndex(site.model->index(2, Model::ColumnSlot));
        QSignalSpy inserted(site.model, &QAbstractItemModel::rowsInserted);

        QVERIFY(site.model->setData(site.model->index(2, Model::ColumnSlot), "12"));

        QCOMPARE(site.schedule->getItems().size(), 3);
        TDOAScheduleItem *added = site.schedule->getItems().last();
        // The schedule becomes the parent of the new item.
        QCOMPARE(added->parent(), static_cast<IProperties *>(site.schedule));
        QCOMPARE(added->getSlot(), QString("12"));
        QCOMPARE(inserted.size(), 1);
        // The row announced as inserted is 3, the new entry row, and not 2. Row 2 turns from entry
        // row into connector, so the current cell does not move. Announcing the insertion at row 2
        // would push the current cell down to the entry row.
        QCOMPARE(inserted.at(0).at(1).toInt(), 3);
        QCOMPARE(site.model->rowCount(), 4);
        QCOMPARE(site.row(added), 2);
        QCOMPARE(site.model->headerData(3, Qt::Vertical).toString(), QString("*"));
        // The cell the user typed into now shows the new connector.
        QCOMPARE(site.view.currentIndex().row(), 2);
        QCOMPARE(site.view.currentIndex().data().toString(), QString("12"));
    }

    void sortsBySlot()
    {
        Site site;
        site.anchor("A");
        for (const char *slot : {"3B", "4", "3", "3A"})
            site.connector("A", "A", slot, 0);
        site.show();
        site.model->sort(Model::ColumnSlot, Qt::AscendingOrder);
        // A number alone comes before the same number with a letter, and letters count within one
        // number.
        QCOMPARE(site.slotTexts(), QStringList({"3", "3A", "3B", "4"}));
        site.model->sort(Model::ColumnSlot, Qt::DescendingOrder);
        QCOMPARE(site.slotTexts(), QStringList({"4", "3B", "3A", "3"}));
        // A refresh rebuilds the rows and must apply the chosen order again.
        site.tdoa()->refreshView();
        QCOMPARE(site.slotTexts(), QStringList({"4", "3B", "3A", "3"}));
    }

    // By anchor name, by UTF-16 code unit: rows without a source anchor (no name) first, and
    // rows of equal names, of one anchor or of two, in the order they had.
    void sortsBySource_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("slots");
        // The names are B for a1 and a3, A for a2 and "a" for a4. Connector 4 has no source anchor
        // and comes first. Capital letters have smaller code units than small ones, giving A (2),
        // B (1, 3, 5) and a (6). Descending turns the groups round, while 1, 3, 5 keep their order
        // inside the group.
        QTest::newRow("ascending") << int(Qt::AscendingOrder) << QStringList({"4", "2", "1", "3", "5", "6"});
        QTest::newRow("descending") << int(Qt::DescendingOrder) << QStringList({"6", "1", "3", "5", "2", "4"});
    }

    void sortsBySource()
    {
        QFETCH(int, order);
        Site site;
        const QList<QPair<QString, QString>> anchors{{"a1", "B"}, {"a2", "A"}, {"a3", "B"}, {"a4", "a"}};
        for (const auto &anchor : anchors)
            site.nodes()->insertAnchor(NodeItemFactory::anchor(anchor.second, anchor.first, "area"), false);
        site.connector("a1", "a1", "1", 0);
        site.connector("a2", "a2", "2", 0);
        site.connector("a3", "a3", "3", 0);
        site.connector("gone", "a1", "4");
        site.connector("a1", "a1", "5", 0);
        site.connector("a4", "a4", "6", 0);
        site.show();
        // Gives the rows a known order of 1 to 6 first, so the order within equal names can be
        // checked after the second sort.
        site.model->sort(Model::ColumnSlot, Qt::AscendingOrder);
        site.model->sort(Model::ColumnSource, Qt::SortOrder(order));
        QTEST(site.slotTexts(), "slots");
        // A refresh sorts again.
        site.tdoa()->refreshView();
        QTEST(site.slotTexts(), "slots");
    }

    // The view's selection and current cell stay on their connectors, so the tints that
    // follow the selected set match what the user sees selected.
    void sortingKeepsTheSelectionOnItsConnectors()
    {
        Site site;
        for (const char *uid : {"C", "A", "B"})
            site.anchor(uid);
        TDOAScheduleItem *c = site.connector("C", "C", "1", 0);
        site.connector("A", "A", "2", 0);
        site.connector("B", "B", "3", 0);
        site.show();
        site.model->sort(Model::ColumnSlot, Qt::AscendingOrder);
        // The current cell and the selection are kept separately by the view, so both are set here
        // and both are checked after the sort.
        site.view.setCurrentIndex(site.model->index(site.row(c), Model::ColumnSource));
        site.view.selectionModel()->select(site.model->index(site.row(c), 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        site.model->sort(Model::ColumnSource, Qt::AscendingOrder);

        QCOMPARE(site.text(c, Model::ColumnSource), QString("C"));
        // C was in row 0 by slot and is last by name, after A and B.
        QCOMPARE(site.row(c), 2);
        QCOMPARE(site.view.currentIndex().row(), 2);
        const QModelIndexList selected = site.view.selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), 2);
    }

    // Each case: anchors "uid:x:y:area[:deleted]", connectors "src>dst:dimension:margin",
    // and the tooltips of the first connector's eight cells.
    void validation_data()
    {
        QTest::addColumn<QStringList>("anchors");
        QTest::addColumn<QStringList>("connectors");
        QTest::addColumn<QStringList>("tooltips");
        // One text per column, in column order: Source is 0, Destination 1, Distance 5 and Margin
        // 7.
        const QStringList none{"", "", "", "", "", "", "", ""};
        // Builds the expected list from the cells that have a tooltip; the other columns stay
        // empty.
        const auto with = [&none](QMap<int, QString> cells) {
            QStringList tips = none;
            for (auto it = cells.cbegin(); it != cells.cend(); ++it)
                tips[it.key()] = it.value();
            return tips;
        };
        const QString same = kError + "Source and Destination are the same\n";
        const QString notSame = kError + "Source and Destination are not the same\n";
        const QString srcMissing = kError + "Source does not exist\n";
        const QString srcOverused = kError + "Source is used in more than 10 connectors\n";
        const QString dstOverused = kError + "Destination is used in more than 10 connectors\n";

        // A deleted anchor counts as missing. B lies in another area and 90 m away, but with one
        // end missing neither the areas nor the distance are reported.
        QTest::newRow("deleted source") << QStringList{"A:0:0:a:deleted", "B:90000:0:b"} << QStringList{"A>B:2:0"}
                                        << with({{0, srcMissing}});
        QTest::newRow("unknown source") << QStringList{"B:0:0:a"} << QStringList{"X>B:2:0"} << with({{0, srcMissing}});
        QTest::newRow("unknown destination") << QStringList{"A:0:0:a"} << QStringList{"A>X:2:0"}
                                             << with({{1, kError + "Destination does not exist\n"}});
        // Dimension 0 and a connector to itself belong together. Either one without the other is
        // an error, shown at both ends.
        QTest::newRow("to itself, dimension 2") << QStringList{"A:0:0:a"} << QStringList{"A>A:2:0"}
                                                << with({{0, same}, {1, same}});
        QTest::newRow("to itself, dimension 0") << QStringList{"A:0:0:a"} << QStringList{"A>A:0:0"} << none;
        QTest::newRow("two anchors, dimension 0") << QStringList{"A:0:0:a", "B:0:0:a"} << QStringList{"A>B:0:0"}
                                                  << with({{0, notSame}, {1, notSame}});
        const QString areas = kError + "Source and Destination in different areas\n";
        QTest::newRow("different areas") << QStringList{"A:0:0:a", "B:0:0:b"} << QStringList{"A>B:2:0"}
                                         << with({{0, areas}, {1, areas}});
        // 36000 and 48000 mm along the axes make 60000 mm in a straight line. That exceeds the 50
        // m for dimension 2 but not the 80 m for dimension 1. The rows with dimension 1 have a
        // margin of 3000, so the lower margin limit stays out of the way.
        QTest::newRow("60 m, dimension 2") << QStringList{"A:0:0:a", "B:36000:48000:a"} << QStringList{"A>B:2:0"}
                                           << with({{5, "Warning: Distance is longer than 50m\n"}});
        QTest::newRow("60 m, dimension 1") << QStringList{"A:0:0:a", "B:36000:48000:a"} << QStringList{"A>B:1:3000"}
                                           << none;
        // Half a millimetre above 80 m already warns, while exactly 80 m in the next row does not,
        // so the distance must not be rounded before it is compared.
        QTest::newRow("80.0005 m, dimension 1") << QStringList{"A:0:0:a", "B:80000.5:0:a"} << QStringList{"A>B:1:3000"}
                                                << with({{5, "Warning: Distance is longer than 80m\n"}});
        QTest::newRow("80 m, dimension 1") << QStringList{"A:0:0:a", "B:0:80000:a"} << QStringList{"A>B:1:3000"} << none;
        // The lower margin limit applies to dimension 1 and includes 1000 mm itself: 999 is
        // refused and 1000 passes.
        QTest::newRow("margin 999, dimension 1") << QStringList{"A:0:0:a", "B:0:0:a"} << QStringList{"A>B:1:999"}
                                                 << with({{7, kError + "value must be equal to or more than 1m\n"}});
        QTest::newRow("margin 1000, dimension 1") << QStringList{"A:0:0:a", "B:0:0:a"} << QStringList{"A>B:1:1000"}
                                                  << none;
        QTest::newRow("margin 50001") << QStringList{"A:0:0:a", "B:0:0:a"} << QStringList{"A>B:2:50001"}
                                      << with({{7, kError + "value must be equal to or less than 50m\n"}});

        // Anchor A in n connectors, as source or as destination.
        const auto hub = [](int count, bool asSource, bool withLoop) {
            QStringList anchors{"A:0:0:a"};
            QStringList connectors;
            // The loop takes one of the count places, because the loop below starts at
            // connectors.size(): hub(11, true, true) gives A>A and ten others. It also comes
            // first, so the tooltips checked are those of the loop.
            if (withLoop)
                connectors << "A>A:0:0";
            for (int i = connectors.size(); i < count; ++i) {
                // Pads the number to two digits, giving B00 to B10.
                anchors << QStringLiteral("B%1:0:0:a").arg(i, 2, 10, QLatin1Char('0'));
                const QString other = QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'));
                connectors << (asSource ? "A>" + other : other + ">A") + ":2:0";
            }
            return qMakePair(anchors, connectors);
        };
        auto eleven = hub(11, true, false);
        QTest::newRow("source in 11") << eleven.first << eleven.second << with({{0, srcOverused}});
        // Ten connectors are still allowed; the error starts with the eleventh.
        auto ten = hub(10, true, false);
        QTest::newRow("source in 10") << ten.first << ten.second << none;
        auto elevenIn = hub(11, false, false);
        QTest::newRow("destination in 11") << elevenIn.first << elevenIn.second << with({{1, dstOverused}});
        // A is at both ends of the loop. If that counted twice, these ten connectors would add up
        // to eleven and be flagged.
        auto tenWithLoop = hub(10, true, true);
        QTest::newRow("10 with a loop counted once") << tenWithLoop.first << tenWithLoop.second << none;
        // The first connector is the loop, so the overused anchor is reported at its source and at
        // its destination.
        auto elevenWithLoop = hub(11, true, true);
        QTest::newRow("11 with a loop") << elevenWithLoop.first << elevenWithLoop.second
                                        << with({{0, srcOverused}, {1, dstOverused}});

        QStringList sourceless;
        QStringList targets;
        for (int i = 0; i < 11; ++i) {
            targets << QStringLiteral("B%1:0:0:a").arg(i);
            sourceless << QStringLiteral(">B%1:2:0").arg(i);
        }
        // Missing sources are counted together as if they were one anchor, so the cell has both
        // messages, the missing source first.
        QTest::newRow("eleven without source") << targets << sourceless << with({{0, srcMissing + srcOverused}});
    }

    void validation()
    {
        QFETCH(QStringList, anchors);
        QFETCH(QStringList, connectors);
        QFETCH(QStringList, tooltips);
        Site site;
        for (const QString &row : anchors) {
            const QStringList f = row.split(':');
            Anchor *anchor = site.anchor(f[0], f[1].toDouble(), f[2].toDouble(), f[3]);
            // A fifth field is present only for deleted anchors. The anchor stays in the document
            // and gets the flag.
            if (f.size() > 4)
                anchor->setDeleteFlag(true);
        }
        QList<TDOAScheduleItem *> items;
        for (const QString &row : connectors) {
            const QStringList f = row.split(':');
            // ">B0" splits into an empty source and B0, and connector() then leaves src_uid out.
            const QStringList ends = f[0].split('>');
            items << site.connector(ends[0], ends[1], "1", f[1].toInt(), f[2].toDouble());
        }
        site.show();
        QStringList tips;
        for (int column = 0; column < Model::ColumnCount; ++column)
            tips << site.tip(items.first(), column);
        QCOMPARE(tips, tooltips);
        QVERIFY(site.iconsMatchTooltips());
        // Every row of the anchor in more than ten connectors is flagged, not only the first.
        if (!tooltips[0].isEmpty() && tooltips[0].contains("more than 10")) {
            for (TDOAScheduleItem *item : items)
                QVERIFY(site.tip(item, Model::ColumnSource).contains("more than 10"));
        }
    }

    // The counts behind "more than 10 connectors" follow inserts, removals and anchors
    // that go away, and the icons keep matching the tooltips.
    void anchorCountsFollowRowChanges()
    {
        Site site;
        site.anchor("A");
        QList<TDOAScheduleItem *> items;
        for (int i = 0; i < 10; ++i) {
            site.anchor(QString("B%1").arg(i));
            items << site.connector("A", QString("B%1").arg(i));
        }
        site.show();
        // Ten connectors from A are within the limit.
        QVERIFY(site.tip(items.first(), Model::ColumnSource).isEmpty());

        auto *eleventh = new TDOAScheduleItem(nullptr);
        eleventh->insert("src_uid", "A");
        eleventh->insert("dst_uid", "A");
        // With dimension 0 the loop is valid, so the count is what it adds to the tooltips.
        eleventh->insert("dimension", 0);
        // Goes through the TDOA model, so the table hears of it. The loop makes A's eleventh
        // connector although A is at both of its ends.
        site.tdoa()->insertScheduleItem(eleventh);
        QCOMPARE(site.model->recordCount(), 11);
        // The first row did not change itself; its tooltip has to follow the count of its anchor.
        QVERIFY(site.tip(items.first(), Model::ColumnSource).contains("more than 10"));
        QVERIFY(site.iconsMatchTooltips());

        // Back to ten, and the error must vanish from the rows that remain.
        site.tdoa()->removeScheduleItem(items.last());
        QCOMPARE(site.model->recordCount(), 10);
        QVERIFY(site.tip(items.first(), Model::ColumnSource).isEmpty());
        QVERIFY(site.iconsMatchTooltips());

        // The anchor's removal leaves ten connectors without a source.
        QSignalSpy changed(site.model, &QAbstractItemModel::dataChanged);
        // Nine of the first connectors and the loop are left. Ten without a source are still
        // within the limit, so the tooltip has the missing source and nothing else.
        site.nodes()->removeAnchor(site.nodes()->findAnchorByUID("A"), true);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(site.tip(items.first(), Model::ColumnSource), kError + "Source does not exist\n");
        QVERIFY(site.iconsMatchTooltips());

        // Clear is sent with no particular anchor. The rows must let go of all their anchors, so
        // the destinations are reported as missing too.
        site.nodes()->notifyAnchorEvent(Clear, nullptr, false);
        QCOMPARE(site.tip(items.first(), Model::ColumnDestination), kError + "Destination does not exist\n");
        QVERIFY(site.iconsMatchTooltips());
    }

    // Every connector finds its own row after a refresh and after rows come and go; one
    // that the view lists twice finds its last row.
    void rowsAreFoundByConnector()
    {
        Site site;
        site.anchor("A");
        QList<TDOAScheduleItem *> items;
        // The slots run from 40 down to 1, so sorting by slot reverses the order of insertion and
        // a row number differs from the index in items.
        for (int i = 0; i < 40; ++i)
            items << site.connector("A", "A", QString::number(40 - i), 0);
        site.show();
        site.model->sort(Model::ColumnSlot, Qt::AscendingOrder);
        // Goes from connector to row and back, so a row number that is out of date shows up as a
        // different connector.
        const auto allFound = [&site, &items] {
            for (TDOAScheduleItem *item : qAsConst(items)) {
                if (site.model->getData(site.row(item)) != item)
                    return false;
            }
            return true;
        };
        QVERIFY(allFound());
        // takeAt() takes the pointer out of the list as the connector leaves the schedule, so
        // allFound() does not ask for it again.
        site.tdoa()->removeScheduleItem(items.takeAt(7));
        auto *added = new TDOAScheduleItem(nullptr);
        added->insert("src_uid", "A");
        added->insert("dst_uid", "A");
        added->insert("dimension", 0);
        site.tdoa()->insertScheduleItem(added);
        items << added;
        QVERIFY(allFound());

        TDOAScheduleItem *twice = items.at(3);
        // Appended to the view directly, which now lists the same connector a second time at its
        // end.
        site.tdoa()->getScheduleView()->append(twice);
        // Column -1 turns sorting off, so the refresh keeps the view's order and the second
        // listing stays in the last row.
        site.model->sort(-1);
        site.model->refresh();
        QCOMPARE(site.row(twice), site.model->recordCount() - 1);
    }

    // An anchor moved or put into another area is checked again once the nodes model
    // announces it.
    void anchorChangesReachTheChecks()
    {
        Site site;
        site.anchor("A");
        Anchor *b = site.anchor("B", 10000);
        TDOAScheduleItem *item = site.connector("A", "B");
        site.show();
        QVERIFY(site.tip(item, Model::ColumnDistance).isEmpty());
        QSignalSpy changed(site.model, &QAbstractItemModel::dataChanged);

        // B moves from 10 m to 60 m away from A, past the 50 m limit for dimension 2.
        site.nodes()->onAnchorPositionChanged("B", QPointF(0, 60000));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(site.cell(item, Model::ColumnDistance), QVariant(60.0));
        QCOMPARE(site.tip(item, Model::ColumnDistance), QString("Warning: Distance is longer than 50m\n"));

        // Changing the value alone tells nobody; the updateAnchor() call below announces it.
        b->insert("sublocation_uid", "elsewhere");
        site.nodes()->updateAnchor(b, true);
        QCOMPARE(site.tip(item, Model::ColumnSource), kError + "Source and Destination in different areas\n");
        // The whole row takes the error colour, including the Slot cell that has no error of its
        // own.
        QCOMPARE(site.colour(item, Model::ColumnSlot, Qt::ForegroundRole), QColor(Qt::darkRed));
        QVERIFY(site.iconsMatchTooltips());
    }

    // An anchor's notification reaches exactly the rows a walk through the table finds at
    // its ends, and their checks read the anchor anew, after any sequence of the changes a
    // table meets: connectors added, removed, edited in the table or behind its back, sorts,
    // refreshes, the area filter, the lock, anchors removed or moved.
    void anchorUpdatesReachTheirRows_data()
    {
        // Planned and Compare are both run because the bias cells are checked in the comparison
        // only.
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {1u, 2u, 3u, 4u}) {
            QTest::addRow("plan, seed %u", seed) << int(TDOAScheduleView::Planned) << seed;
            QTest::addRow("compare, seed %u", seed) << int(TDOAScheduleView::Compare) << seed;
        }
    }

    void anchorUpdatesReachTheirRows()
    {
        QFETCH(int, mode);
        QFETCH(quint32, seed);
        // A fixed seed makes each run repeat the same steps, so a failure can be reproduced from
        // its row name.
        QRandomGenerator random(seed);
        Site site;
        const Site::Places tree = site.twoAreas();
        QList<Anchor *> anchors;
        QStringList uids;
        for (int i = 0; i < 8; ++i) {
            const QString uid = QStringLiteral("A%1").arg(i);
            const QString area = (i % 2 ? tree.second : tree.first)->getUID();
            // Positions lie anywhere within 80 m by 80 m, so distances fall on both sides of the
            // 50 m limit. The addresses differ in their last four digits, 1000 to 1007, by which a
            // report names an anchor.
            anchors << site.anchor(uid, random.bounded(80000), random.bounded(80000), area,
                                   QStringLiteral("00112233%1").arg(0x1000 + i, 4, 16).toUpper());
            uids << uid;
        }
        // An end no anchor has, and none at all.
        const QStringList ends = uids + QStringList{"X", ""};
        const auto anyEnd = [&] { return ends.at(random.bounded(ends.size())); };
        const auto newConnector = [&] {
            auto *item = new TDOAScheduleItem(nullptr);
            const QString src = anyEnd();
            // About one connector in four is deliberately made a loop; with ten possible ends they
            // would be rare otherwise.
            const QString dst = random.bounded(4) == 0 ? src : anyEnd();
            if (!src.isEmpty())
                item->insert("src_uid", src);
            if (!dst.isEmpty())
                item->insert("dst_uid", dst);
            item->insert("dimension", src == dst ? 0 : 2);
            item->insert("margin", 0);
            item->setSlot(QString::number(random.bounded(1, 60)));
            return item;
        };
        for (int i = 0; i < 40; ++i)
            site.schedule->appendItem(newConnector());
        site.show(mode);

        // Asks the table which anchor a row holds, not the schedule. The two can differ after a
        // connector was changed behind the table's back.
        const auto anchorAt = [&site](int row, int column) {
            return static_cast<Anchor *>(site.model->index(row, column).data(Qt::EditRole).value<void *>());
        };
        // Fetched anew on every use, since the steps add and remove connectors.
        const auto plannedItems = [&site] { return site.schedule->getItems(); };
        // Anchors moved without an announcement. Rows may still show checks made for the old
        // position, so they are left out until the anchor is announced.
        QSet<const Anchor *> untold;
        for (int step = 0; step < 300; ++step) {
            // Draws 0 to 12. Number 10 has no case of its own and falls to default, while 11 and
            // 12 share one, so reports come up twice as often.
            switch (random.bounded(13)) {
            case 0:
                site.tdoa()->insertScheduleItem(newConnector());
                break;
            case 1:
                if (!plannedItems().isEmpty())
                    site.tdoa()->removeScheduleItem(plannedItems().at(random.bounded(plannedItems().size())));
                break;
            case 2:
                // The columns run from -1, which means unsorted, to the last one.
                site.model->sort(random.bounded(-1, int(Model::ColumnCount)),
                                 random.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder);
                break;
            case 3:
                site.model->refresh();
                break;
            case 4: {
                // The filter is switched on or off and the current place drawn independently, so
                // the place also changes while the filter is off, and it may be none at all.
                site.model->setFilter(random.bounded(2) ? Model::FilterCurrentPlace : 0);
                const QList<IProperties *> places{nullptr, tree.site, tree.first, tree.second};
                site.document.getPlaceModel()->setCurrentObject(places.at(random.bounded(places.size())));
                break;
            }
            case 5:
                // The extra draw keeps removals rare, about one in 52 steps or six in a run, so
                // anchors remain for the other steps.
                if (random.bounded(4) == 0)
                    site.nodes()->removeAnchor(anchors.at(random.bounded(anchors.size())), true);
                break;
            case 6:
                // Behind the table's back: its row keeps the anchors it was built with.
                if (!plannedItems().isEmpty())
                    plannedItems().at(random.bounded(plannedItems().size()))->insert("src_uid", anyEnd());
                break;
            case 7:
                // Announces a connector, possibly one that was changed silently before, and the
                // row must then take on its new anchors.
                if (!plannedItems().isEmpty())
                    site.tdoa()->updateScheduleItem(plannedItems().at(random.bounded(plannedItems().size())));
                break;
            case 8:
                // The lock affects later steps: edits are refused and the entry row is gone.
                site.model->setLockScheduleEdges(!site.model->isLocked());
                break;
            case 9:
                if (site.model->recordCount() > 0) {
                    Anchor *end = anchors.at(random.bounded(anchors.size()));
                    // The result is ignored, because a locked table refuses the edit and that is a
                    // valid step too.
                    site.model->setData(site.model->index(random.bounded(site.model->recordCount()),
                                                          random.bounded(2) ? Model::ColumnSource
                                                                            : Model::ColumnDestination),
                                        QVariant::fromValue(static_cast<void *>(end)));
                }
                break;
            case 11:
            case 12: {
                // How an anchor hears others: told by the stream, or put in its node's
                // parameters without a word.
                Anchor *reporting = anchors.at(random.bounded(anchors.size()));
                QJsonArray heard;
                for (int entry = random.bounded(4); entry > 0; --entry) {
                    const DataNode *node = anchors.at(random.bounded(anchors.size()))->getChildNode();
                    // The address is in lower case although getHexAddress() is compared in upper
                    // case further down, so matching has to ignore case. The same neighbour may be
                    // drawn twice for one report.
                    heard.append(QJsonObject{{"addr", node ? node->getHexAddress().toLower() : QString()},
                                             {"bias", random.bounded(-5000, 5000)},
                                             {"lqi", random.bounded(100)}});
                }
                // One report in five is null instead of an array, which stands for hearing nobody.
                const QJsonValue report = random.bounded(5) == 0 ? QJsonValue() : QJsonValue(heard);
                if (reporting->getChildNode() && random.bounded(2))
                    site.report(reporting, "al_bs", report);
                else if (reporting->getChildNode())
                    reporting->getChildNode()->getParameters()->insert("al_bs", QVariant::fromValue(report));
                break;
            }
            default: {
                // Moved without a word: only its next notification makes it known.
                Anchor *moved = anchors.at(random.bounded(anchors.size()));
                moved->insert("loc_x", double(random.bounded(80000)));
                untold.insert(moved);
                break;
            }
            }

            Anchor *anchor = anchors.at(random.bounded(anchors.size()));
            // Moved just before the announcement, so rows that keep an earlier check of this
            // anchor would be found out.
            anchor->insert("loc_x", double(random.bounded(80000)));
            anchor->insert("loc_y", double(random.bounded(80000)));
            // Created after the random step, so it records nothing but what updateAnchor() causes.
            QSignalSpy changed(site.model, &QAbstractItemModel::dataChanged);
            site.nodes()->updateAnchor(anchor, true);
            untold.remove(anchor);

            QSet<int> announced;
            for (const QList<QVariant> &signal : qAsConst(changed)) {
                // A signal carries the first and the last cell of a range, and neighbouring rows
                // may come in one signal, so all rows in between are collected.
                const QModelIndex first = signal.at(0).toModelIndex();
                const QModelIndex last = signal.at(1).toModelIndex();
                // The bias cells of the anchor's rows are announced on their own.
                if (first.column() == Model::ColumnBias && last.column() == Model::ColumnBias)
                    continue;
                // Other announcements must cover whole rows, since a moved anchor changes the
                // colour of every cell.
                QCOMPARE(first.column(), 0);
                QCOMPARE(last.column(), Model::ColumnCount - 1);
                for (int row = first.row(); row <= last.row(); ++row)
                    announced.insert(row);
            }
            QSet<int> walked;
            // Both limits are needed: rowCount() can be 0 while records exist, and it counts the
            // entry row, which has no record.
            for (int row = 0; row < site.model->rowCount() && row < site.model->recordCount(); ++row) {
                if (anchorAt(row, Model::ColumnSource) == anchor || anchorAt(row, Model::ColumnDestination) == anchor)
                    walked.insert(row);
            }
            // Equality works both ways: a row left out would show old checks, and a row too many
            // would mean needless repainting.
            QCOMPARE(announced, walked);
            // In the comparison, the anchor's rows show how its report says it hears their
            // destinations, a report changed without a word included.
            if (mode == TDOAScheduleView::Compare && site.model->rowCount() > 0) {
                // Read straight from the node's parameters, so a report put there silently counts
                // as well.
                const QJsonValue report = NodeParameters::jsonValue(anchor->getParameter("al_bs"));
                for (const int row : qAsConst(walked)) {
                    if (anchorAt(row, Model::ColumnSource) != anchor)
                        continue;
                    // A row without a destination radio keeps what it showed.
                    const Anchor *destination = anchorAt(row, Model::ColumnDestination);
                    if (!destination || !destination->getChildNode())
                        continue;
                    QString expected;
                    if (report.isArray()) {
                        for (const QJsonValue &entry : report.toArray()) {
                            const QJsonObject heard = entry.toObject();
                            // There is no break, so the last matching entry wins. A bias of -500
                            // with lqi 3 gives "-0.500:[3]".
                            if (heard.value("addr").toString().toUpper() == destination->getChildNode()->getHexAddress())
                                expected = QStringLiteral("%1:[%2]")
                                                   .arg(heard.value("bias").toInt() / 1000.0, 0, 'f', 3)
                                                   .arg(heard.value("lqi").toInt());
                        }
                    }
                    QCOMPARE(site.model->index(row, Model::ColumnBias).data().toString(), expected);
                }
            }

            // Every row's checks as a record built now finds them.
            QList<Model::ModelItem *> records;
            for (int row = 0; row < site.model->recordCount(); ++row)
                records << static_cast<Model::ModelItem *>(site.model->index(row, 0).data(Qt::UserRole).value<void *>());
            // Without visible rows there is nothing on show whose checks could be out of date.
            if (site.model->rowCount() == 0)
                continue;
            // Counted afresh from the records in the table, so hidden connectors do not enter the
            // counts.
            const Model::ModelItem::AnchorUses uses = Model::ModelItem::countAnchorUses(records);
            for (const Model::ModelItem *record : qAsConst(records)) {
                if (untold.contains(record->source) || untold.contains(record->destination))
                    continue;
                // A new record with the same item and anchors has no earlier results to fall back
                // on. The table's own record must come to the same errors for these counts.
                Model::ModelItem fresh;
                fresh.item = record->item;
                fresh.source = record->source;
                fresh.destination = record->destination;
                QCOMPARE(record->validate(uses), fresh.validate(uses));
            }
        }
    }

    // Connectors appended many at a time are listed as a rebuild of the table lists them:
    // the filter applied, each once, each found by its connector, checked alike (the
    // counts of connectors per anchor taken on, not counted afresh), each reached by its
    // anchors' updates; the rows there before stay in their places.
    void appendedConnectorsAsARefreshListsThem_data()
    {
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<quint32>("seed");
        // Every seed runs with and without the filter, so both cases meet the same random
        // sequence.
        for (const quint32 seed : {7u, 8u, 9u}) {
            QTest::addRow("all, seed %u", seed) << false << seed;
            QTest::addRow("current place, seed %u", seed) << true << seed;
        }
    }

    void appendedConnectorsAsARefreshListsThem()
    {
        QFETCH(bool, filtered);
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        Site site;
        const Site::Places tree = site.twoAreas();
        // Two of the eight possible ends name no anchor, so connectors with a missing end turn up
        // regularly.
        QStringList ends{"X", ""};
        QList<Anchor *> anchors;
        for (int i = 0; i < 6; ++i) {
            const QString uid = QStringLiteral("A%1").arg(i);
            // All anchors are at the same point, which keeps distance warnings out; the areas
            // alternate so the filter has something to hide.
            anchors << site.anchor(uid, 0, 0, (i % 2 ? tree.second : tree.first)->getUID());
            ends << uid;
        }
        QList<TDOAScheduleItem *> made;
        const auto newConnector = [&] {
            const QString src = ends.at(random.bounded(ends.size()));
            const QString dst = ends.at(random.bounded(ends.size()));
            TDOAScheduleItem *item = site.connector(src, dst, QString::number(random.bounded(1, 60)), src == dst ? 0 : 2);
            made << item;
            return item;
        };
        for (int i = 0; i < 10; ++i)
            newConnector();
        site.show();
        if (filtered) {
            site.model->setFilter(Model::FilterCurrentPlace);
            site.document.getPlaceModel()->setCurrentObject(tree.first);
        }
        // A sort is in force before the batches arrive, and the order it gave these rows must
        // survive the appending.
        site.model->sort(Model::ColumnSlot, Qt::DescendingOrder);
        QList<TDOAScheduleItem *> before;
        for (int row = 0; row < site.model->recordCount(); ++row)
            before << site.model->getData(row);

        QSignalSpy inserted(site.model, &QAbstractItemModel::rowsInserted);
        for (int batch = 0; batch < 8; ++batch) {
            QList<TDOAScheduleItem *> items;
            // Zero to eleven new connectors, so a batch may also bring nothing but ones already
            // listed.
            for (int i = random.bounded(0, 12); i > 0; --i) {
                TDOAScheduleItem *item = newConnector();
                // The schedule view gains it without a word to the table.
                site.tdoa()->getScheduleView()->append(item);
                items << item;
            }
            // Listed already, and twice in the batch.
            if (!made.isEmpty())
                items << made.at(random.bounded(made.size()));
            // Repeats the first connector of the batch, which must still get a single row.
            if (!items.isEmpty())
                items << items.first();
            // Drawn and told of an anchor before: what the table keeps is up to date.
            site.model->index(0, Model::ColumnSource).data(Qt::ForegroundRole);
            site.model->updateAnchor(anchors.at(random.bounded(anchors.size())));
            site.model->appendItems(items);

            // Reads the same schedule view from scratch with the same filter. Its rows may be in
            // another order, so they are matched by connector and not by number.
            Model rebuilt;
            rebuilt.setDocument(&site.document);
            rebuilt.setFilter(site.model->getFilter());
            for (int row = 0; row < site.model->recordCount(); ++row) {
                const int same = rebuilt.findDataRow(site.model->getData(row));
                QVERIFY(same >= 0);
                for (const int column : {int(Model::ColumnSource), int(Model::ColumnDestination)}) {
                    // These two columns hold the errors that depend on other rows or on the areas,
                    // which is where a count carried on wrongly would show.
                    QCOMPARE(site.model->index(row, column).data(Qt::ToolTipRole),
                             rebuilt.index(same, column).data(Qt::ToolTipRole));
                }
            }
            Anchor *anchor = anchors.at(random.bounded(anchors.size()));
            QSignalSpy changed(site.model, &QAbstractItemModel::dataChanged);
            site.model->updateAnchor(anchor);
            QSet<int> announced;
            for (const QList<QVariant> &signal : qAsConst(changed)) {
                for (int row = signal.at(0).toModelIndex().row(); row <= signal.at(1).toModelIndex().row(); ++row)
                    announced.insert(row);
            }
            QSet<int> walked;
            for (int row = 0; row < site.model->recordCount(); ++row) {
                const QModelIndex source = site.model->index(row, Model::ColumnSource);
                const QModelIndex destination = site.model->index(row, Model::ColumnDestination);
                if (source.data(Qt::EditRole).value<void *>() == anchor
                    || destination.data(Qt::EditRole).value<void *>() == anchor)
                    walked.insert(row);
            }
            // Appended rows must be reached by their anchors just like the rows that were there
            // before.
            QCOMPARE(announced, walked);
        }
        // Makes sure the batches really added rows; otherwise the comparisons above would prove
        // nothing.
        QVERIFY(!inserted.isEmpty());

        // The same rows as a table built now, whatever their order.
        Model rebuilt;
        rebuilt.setDocument(&site.document);
        rebuilt.setFilter(site.model->getFilter());
        // Describes each row by the addresses of its item and its two anchors. Sorting the texts
        // leaves the order of the rows out of the comparison.
        const auto rowTexts = [](const Model &model) {
            QStringList texts;
            for (int row = 0; row < model.recordCount(); ++row) {
                const auto *record = static_cast<const Model::ModelItem *>(
                        model.index(row, 0).data(Qt::UserRole).value<void *>());
                texts << QStringLiteral("%1 %2 %3")
                                 .arg(quintptr(record->item))
                                 .arg(quintptr(record->source))
                                 .arg(quintptr(record->destination));
            }
            texts.sort();
            return texts;
        };
        QCOMPARE(rowTexts(*site.model), rowTexts(rebuilt));
        // The entry row still follows the connectors.
        QCOMPARE(site.model->rowCount(), site.model->recordCount() + 1);
        for (int row = 0; row < site.model->recordCount(); ++row) {
            QCOMPARE(site.model->findDataRow(site.model->getData(row)), row);
            // The rows from before the batches keep their places, so the new ones were added below
            // them.
            if (row < before.size())
                QCOMPARE(site.model->getData(row), before.at(row));
        }
    }

    void areaFilter_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("shown");
        // A connector naming no existing anchor is always kept.
        QTest::newRow("no current place") << "" << QStringList{"X>Y"};
        // A and B are in area 1 and C is in area 2. A connector is kept when at least one end lies
        // in the current place: area 1 hides just C>C and area 2 just A>B. The site contains both
        // areas and hides nothing.
        QTest::newRow("area 1") << "area1" << QStringList{"A>B", "B>C", "C>A", "X>Y"};
        QTest::newRow("area 2") << "area2" << QStringList{"B>C", "C>A", "C>C", "X>Y"};
        QTest::newRow("the site") << "site" << QStringList{"A>B", "B>C", "C>A", "C>C", "X>Y"};
    }

    void areaFilter()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, shown);
        Site site;
        PlaceModel *places = site.document.getPlaceModel();
        const Site::Places tree = site.twoAreas();
        SubLocation *area1 = tree.first;
        SubLocation *area2 = tree.second;
        site.anchor("A", 0, 0, area1->getUID());
        site.anchor("B", 0, 0, area1->getUID());
        site.anchor("C", 0, 0, area2->getUID());
        for (const QString pair : {"A>B", "B>C", "C>A", "C>C", "X>Y"})
            site.connector(pair.left(1), pair.right(1), "1", pair[0] == pair[2] ? 0 : 2);
        site.show();
        site.model->setFilter(Model::FilterCurrentPlace);
        // Stays null for the row without a current place.
        IProperties *place = nullptr;
        if (current == "area1")
            place = area1;
        else if (current == "area2")
            place = area2;
        else if (current == "site")
            place = tree.site;
        places->setCurrentObject(place);
        QStringList rows;
        for (int row = 0; row < site.model->recordCount(); ++row) {
            const TDOAScheduleItem *item = site.model->getData(row);
            rows << item->getString("src_uid") + ">" + item->getString("dst_uid");
        }
        // The expected lists are in alphabetical order, since the filter is tested here and not
        // the order.
        rows.sort();
        QCOMPARE(rows, shown);
    }

    // A hub in an area that is not current, with ten of its eleven connectors kept by the
    // filter: the hidden one does not count.
    void hiddenConnectorsDoNotCount()
    {
        Site site;
        const Site::Places tree = site.twoAreas();
        SubLocation *shownArea = tree.first;
        SubLocation *otherArea = tree.second;
        site.anchor("A", 0, 0, otherArea->getUID());
        site.anchor("Z", 0, 0, otherArea->getUID());
        TDOAScheduleItem *first = nullptr;
        for (int i = 0; i < 10; ++i) {
            site.anchor(QString("B%1").arg(i), 0, 0, shownArea->getUID());
            TDOAScheduleItem *item = site.connector("A", QString("B%1").arg(i));
            first = first ? first : item;
        }
        // The eleventh connector of A has both ends in the other area, so the filter will hide it.
        site.connector("A", "Z");
        site.show();
        // Before filtering all eleven count and the error is there, so its absence below is due to
        // the filter.
        QVERIFY(site.tip(first, Model::ColumnSource).contains("more than 10"));
        site.model->setFilter(Model::FilterCurrentPlace);
        site.document.getPlaceModel()->setCurrentObject(shownArea);
        QCOMPARE(site.model->recordCount(), 10);
        // The error about the areas is still reported, which shows that the tooltip was worked out
        // again and not merely emptied.
        QVERIFY(site.tip(first, Model::ColumnSource).contains("different areas"));
        QVERIFY(!site.tip(first, Model::ColumnSource).contains("more than 10"));
    }

    void colours_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");
        // The modes are 1 for the plan, 2 for live, 3 for the comparison and 4 for the sniffer. An
        // error turns a row dark red, but the sniffer shows planned connectors grey even when
        // flagged. In the comparison red marks a connector found on one side only, bold when that
        // side is the plan.
        QTest::newRow("plan, valid") << 1 << 0 << false << QColor(Qt::black) << false;
        QTest::newRow("plan, flagged") << 1 << 0 << true << QColor(Qt::darkRed) << false;
        QTest::newRow("compare, planned only") << 3 << 1 << false << QColor(Qt::red) << true;
        QTest::newRow("compare, live only") << 3 << 2 << false << QColor(Qt::red) << false;
        QTest::newRow("compare, both, flagged") << 3 << 3 << true << QColor(Qt::darkRed) << false;
        QTest::newRow("compare, both, valid") << 3 << 3 << false << QColor(Qt::black) << false;
        QTest::newRow("sniffer, sniffed") << 4 << 2 << false << QColor(Qt::red) << false;
        QTest::newRow("sniffer, planned") << 4 << 1 << true << QColor(Qt::gray) << false;
        QTest::newRow("live, flagged") << 2 << 2 << true << QColor(Qt::darkRed) << false;
    }

    void colours()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        QFETCH(bool, flagged);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);
        Site site;
        site.anchor("A");
        site.anchor("B", 1000);
        site.show(TDOAScheduleView::Planned);
        // Put the connector into the view in the mode under test.
        site.tdoa()->getScheduleView()->setMode(mode);
        auto *item = new TDOAScheduleItem(nullptr);
        item->insert("src_uid", "A");
        // A destination that does not exist is the simplest way to flag the row.
        item->insert("dst_uid", flagged ? "gone" : "B");
        item->insert("dimension", 2);
        item->insert("margin", 0);
        site.tdoa()->getScheduleView()->insertItem(item);
        // Set after the insertion, so the kind under test is what the cells read, whatever the
        // view made of the item.
        if (kind)
            item->insert("item_kind", kind);
        else
            item->remove("item_kind");
        // The live values agree with the planned ones, so a difference cannot flag the rows that
        // are meant to be valid.
        item->insert("alive", QVariantMap{{"dimension", 2}, {"margin", 0}, {"edge_type", 0}});
        for (int column = 0; column < Model::ColumnCount; ++column) {
            QCOMPARE(site.colour(item, column, Qt::ForegroundRole), colour);
            const QVariant font = site.cell(item, column, Qt::FontRole);
            // A missing font counts as not bold.
            QCOMPARE(font.isValid() && font.value<QFont>().bold(), bold);
        }
    }

    void tintsOfConnectorsRelatedToTheSelection()
    {
        Site site;
        site.anchor("A");
        site.anchor("B");
        site.anchor("C");
        TDOAScheduleItem *selected = site.connector("A", "B", "1");
        TDOAScheduleItem *reverse = site.connector("B", "A", "2");
        TDOAScheduleItem *again = site.connector("A", "B", "3");
        TDOAScheduleItem *fromA = site.connector("A", "C", "4");
        TDOAScheduleItem *toB = site.connector("C", "B", "5");
        site.show();
        QVERIFY(!site.cell(reverse, Model::ColumnSource, Qt::BackgroundRole).isValid());
        // 99 and -1 are rows that do not exist. They must be ignored and must not disturb the one
        // valid row.
        site.model->setSelectedRows({site.row(selected), 99, -1});

        const QColor related("#FA9A66");
        const QColor grey(Qt::lightGray);
        const QColor plain;
        // The same two anchors, in either direction, tint both ends in the strong colour. Sharing
        // just the source or just the destination tints that cell grey. The selected row itself is
        // not tinted.
        const QList<QPair<TDOAScheduleItem *, QList<QColor>>> expected{
            {selected, {plain, plain}}, {reverse, {related, related}}, {again, {related, related}},
            {fromA, {grey, plain}}, {toB, {plain, grey}}};
        for (const auto &row : expected) {
            QCOMPARE(site.colour(row.first, Model::ColumnSource, Qt::BackgroundRole), row.second.at(0));
            QCOMPARE(site.colour(row.first, Model::ColumnDestination, Qt::BackgroundRole), row.second.at(1));
            QVERIFY(!site.cell(row.first, Model::ColumnMargin, Qt::BackgroundRole).isValid());
        }

        // The selected connector goes: nothing reads it, and nothing is tinted for it.
        site.tdoa()->removeScheduleItem(selected);
        for (int row = 0; row < site.model->rowCount(); ++row) {
            for (int column = 0; column < Model::ColumnCount; ++column) {
                const QModelIndex index = site.model->index(row, column);
                // Every role of every cell is read, so a reference to the removed connector that
                // was still in use would be touched here.
                for (int role = Qt::DisplayRole; role <= Qt::UserRole; ++role)
                    index.data(role);
                QVERIFY(!index.data(Qt::BackgroundRole).isValid());
            }
        }
    }

    void slotTints_data()
    {
        QTest::addColumn<QString>("selectedSlot");
        QTest::addColumn<QStringList>("tinted");
        // A slot with a letter is related to the bare number and to its equals, not to another
        // letter: 3A goes with 3 and the second 3A but not with 3B. The bare 3 goes with every
        // lettered 3.
        QTest::newRow("3A") << "3A" << QStringList{"3", "3A"};
        QTest::newRow("3") << "3" << QStringList{"3A", "3B"};
        QTest::newRow("4") << "4" << QStringList{};
    }

    void slotTints()
    {
        QFETCH(QString, selectedSlot);
        QFETCH(QStringList, tinted);
        Site site;
        site.anchor("A");
        TDOAScheduleItem *chosen = nullptr;
        // 3A occurs twice. The first is the selected one and stays plain, so the 3A in the
        // expected result comes from the second.
        for (const QString slot : {"3", "3A", "3B", "3A", "4"}) {
            TDOAScheduleItem *item = site.connector("A", "A", slot, 0);
            if (slot == selectedSlot && !chosen)
                chosen = item;
        }
        site.show();
        site.model->setSelectedRows({site.row(chosen)});
        QStringList found;
        for (TDOAScheduleItem *item : site.schedule->getItems()) {
            if (site.colour(item, Model::ColumnSlot, Qt::BackgroundRole) == QColor("#FA9A66"))
                found << item->getSlot();
        }
        // With 3 selected both 3A rows are tinted, and the expected list names the slot once.
        found.removeDuplicates();
        QCOMPARE(found, tinted);
    }

    // Anchor B at the far end, short address 12AB; A reports how it hears it.
    void bias_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reportFirst");
        QTest::newRow("live, reported before") << 2 << true;
        QTest::newRow("live, reported after") << 2 << false;
        QTest::newRow("compare, reported before") << 3 << true;
        QTest::newRow("compare, reported after") << 3 << false;
    }

    void bias()
    {
        QFETCH(int, mode);
        QFETCH(bool, reportFirst);
        Site site;
        Anchor *a = site.anchor("A", 0, 0, "area", "00112233AAAA");
        site.anchor("B", 0, 0, "area", "0011223312AB");
        TDOAScheduleItem *planned = site.connector("A", "B");
        // What A says it runs: a connector to 12AB in slot 1.
        site.report(a, "tdoa_schd",
                    QJsonArray{QJsonObject{{"dir", "S"}, {"addr", "12AB"}, {"sl", 1}, {"b", 0}, {"d", QJsonArray{2}}, {"m", 0}}});
        // Covers both ways a report can reach the table: already there when the rows are built, or
        // arriving while they are shown.
        if (reportFirst)
            site.report(a, "al_bs", biasReport("12ab", 1234, 87));
        site.show(mode);
        QVERIFY(!site.view.isColumnHidden(Model::ColumnBias));
        // In the live mode the row comes from what A reports. In the comparison the planned and
        // the reported connector are the same one and must share a row.
        QCOMPARE(site.model->recordCount(), 1);
        TDOAScheduleItem *item = site.model->getData(0);
        if (mode == TDOAScheduleView::Compare)
            QCOMPARE(item, planned);
        QSignalSpy changed(site.model, &QAbstractItemModel::dataChanged);
        if (!reportFirst) {
            QVERIFY(site.text(item, Model::ColumnBias).isEmpty());
            site.report(a, "al_bs", biasReport("12ab", 1234, 87));
            // The late report is announced once, not once for each cell or each mode.
            QCOMPARE(changed.size(), 1);
        }
        // The report says "12ab" and the anchor's short address is 12AB, so the case of the
        // letters does not matter.
        QCOMPARE(site.text(item, Model::ColumnBias), QString("1.234:[87]"));

        changed.clear();
        // A null report withdraws the earlier one and must empty the cell.
        site.report(a, "al_bs", QJsonValue(QJsonValue::Null));
        QVERIFY(site.text(item, Model::ColumnBias).isEmpty());
        QCOMPARE(changed.size(), 1);
        // The Bias column alone is announced, since the report changes nothing else in the row.
        QCOMPARE(changed.at(0).at(0).toModelIndex().column(), int(Model::ColumnBias));

        site.tdoa()->setViewMode(TDOAScheduleView::Planned);
        QVERIFY(site.view.isColumnHidden(Model::ColumnBias));
    }

    void biasIsNotFollowedInPlanMode()
    {
        Site site;
        Anchor *a = site.anchor("A", 0, 0, "area", "00112233AAAA");
        site.anchor("B", 0, 0, "area", "0011223312AB");
        TDOAScheduleItem *item = site.connector("A", "B");
        // Reported before the table is shown, and the plan neither shows the column nor fills the
        // cell.
        site.report(a, "al_bs", biasReport("12AB", -500, 3));
        site.show(TDOAScheduleView::Planned);
        QVERIFY(site.view.isColumnHidden(Model::ColumnBias));
        QVERIFY(site.text(item, Model::ColumnBias).isEmpty());
        // Changing the mode must fetch the report that came earlier, since no new one arrives. A
        // negative bias keeps its sign and three decimals.
        site.tdoa()->setViewMode(TDOAScheduleView::Compare);
        QCOMPARE(site.text(item, Model::ColumnBias), QString("-0.500:[3]"));
        // A report that is not an array counts as none, so the value shown before is cleared.
        site.report(a, "al_bs", QJsonValue("garbage"));
        QVERIFY(site.text(item, Model::ColumnBias).isEmpty());
    }

    void documentGoesAway()
    {
        // Created outside the inner block, so the view and this model outlive the document.
        QTableView view;
        auto *model = new Model(&view);
        {
            Site site;
            site.anchor("A");
            site.connector("A", "A", "1", 0);
            model->setDocument(&site.document);
            site.tdoa()->selectSchedule(site.schedule);
            // Site relays notifications to its own model and not to this one, so the rows are
            // built by an explicit refresh.
            model->refresh();
            QCOMPARE(model->recordCount(), 1);
        }
        // The model must notice that the document was destroyed. A pointer kept beyond that would
        // be read by the next call.
        QCOMPARE(model->getDocument(), nullptr);
        QCOMPARE(model->recordCount(), 0);
        QCOMPARE(model->rowCount(), 0);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the definition.
MORVANDE_TEST_MAIN(TestScheduleItemTableModel)
#include "tst_scheduleitemtablemodel.moc"
