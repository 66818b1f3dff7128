/*
 * Drives the location tree with clicks, keys and shared menu actions and checks how its current
 * row reaches the place model. A clicked row becomes the current place after a short pause, while
 * a plan row becomes its area's plan at once and a newly added plan skips the pause altogether.
 * ShownTree builds the document and shows the view; SelectionRecorder keeps the Select
 * announcements, so a test can tell how many came and in what order. The four actions are
 * registered before the first tree exists and serve the whole run. Dialog answers are queued
 * before the action that opens the dialog is triggered.
 */
#include "app/actionmanager.h"
#include "document/coveragemodel.h"
#include "document/document.h"
#include "document/documentsmanager.h"
#include "document/floorplan.h"
#include "document/itdiagramitem.h"
#include "document/itdiagrammodel.h"
#include "document/location.h"
#include "document/placemodel.h"
#include "document/sublocation.h"
#include "graphics/imagemanager.h"
#include "support/contextmenu.h"
#include "support/coveragetesting.h"
#include "support/capturedlog.h"
#include "support/documentbuilder.h"
#include "support/itdiagramtesting.h"
#include "support/planpicture.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "views/locationtreemodel.h"
#include "views/locationtreeview.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Records which items the place model made current.
class SelectionRecorder : public QObject
{
    Q_OBJECT
public:
    explicit SelectionRecorder(PlaceModel *places)
    {
        // The recorder is the context object, so the connection ends with it and cannot call into
        // a destroyed recorder.
        connect(places, &PlaceModel::NotifyEvent, this, [this](eNotify code, IProperties *item) {
            if (code != Select)
                return;
            // Appended before the signal goes out, so a test woken by selected() already finds the
            // item in the list.
            items.append(item);
            emit selected();
        });
    }
    // Borrowed pointers in the order of the announcements. An item announced twice stands here
    // twice, which lets the tests catch a repeated selection.
    QList<IProperties *> items;

signals:
    void selected();
};

// A shown tree over a built document, with the place model's announcements recorded.
struct ShownTree
{
    // The recorder is connected in the initialiser list, before the view gets its document, so a
    // selection made while the tree loads would be recorded as well. The view is shown last and
    // its window waited for, because clicks need rows that are laid out.
    explicit ShownTree(const QString &json = QString())
        : document(DocumentBuilder::build(json))
        , recorder(document->getPlaceModel())
        , selections(&recorder, &SelectionRecorder::selected)
    {
        view.resize(300, 400);
        view.setDocument(document.get());
        view.refresh();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    // The items the place model made current, in order.
    QList<IProperties *> selected() const { return recorder.items; }

    // Clicks the middle of the item's row as a user would, so the tree's own handling of a changed
    // row runs, pause included. The item must have a row, and its branch must be open.
    void click(const IProperties *item)
    {
        // The lookup takes a non-const pointer; the item is only searched for here, not changed.
        const QModelIndex index = view.findItem(const_cast<IProperties *>(item));
        QVERIFY(index.isValid());
        // The view is just 400 pixels high. A row scrolled out of sight would have its rectangle
        // outside the viewport, and the click would miss it.
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(index).center());
    }

    // The texts of the context menu as it opens on the current row.
    QStringList contextMenuTexts()
    {
        // The position is the middle of the current row, so the caller has to make a row current
        // first.
        return entryTexts(runContextMenu(view.viewport(), view.visualRect(view.currentIndex()).center()));
    }

    SubLocation *area(const QString &name) const { return DocumentBuilder::area(document.get(), name); }

    // The order of these members matters. The recorder is built from the document and the spy from
    // the recorder, and destruction runs backwards, so the view and both listeners are gone before
    // the document they point into.
    std::unique_ptr<Document> document;
    LocationTreeView view;
    SelectionRecorder recorder;
    QSignalSpy selections;
};

// Makes an action whose text and object name are the same string. That is why the context menu
// test can expect entries reading "action_append_location". The owner deletes the action.
QAction *registeredAction(QObject *owner, const QString &name)
{
    auto *action = new QAction(name, owner);
    action->setObjectName(name);
    ActionManager::getInstance()->bindButton(nullptr, action);
    return action;
}
}

class TestLocationTreeView : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the tests. The actions outlive each single tree, so their
    // enabled state and text are set anew by whichever view is in use.
    void initTestCase()
    {
        m_addLocation = registeredAction(&m_actions, "action_append_location");
        m_addSubLocation = registeredAction(&m_actions, "action_append_sublocation");
        m_addFloorPlan = registeredAction(&m_actions, "action_append_floorplan");
        m_remove = registeredAction(&m_actions, "action_remove_place_item");
    }

    // Three clicks in a row each replace the pending row, so Annex and Hall are passed over and
    // just the site is announced. The second half starts with the site current and ends on it
    // again, which leaves nothing to announce.
    void settledRowBecomesTheCurrentPlaceOnce()
    {
        ShownTree tree;
        Location *site = DocumentBuilder::site(tree.document.get());
        tree.click(tree.area("Annex"));
        tree.click(tree.area("Hall"));
        tree.click(site);
        QTRY_COMPARE(tree.selected().size(), 1);
        QCOMPARE(tree.selected().first(), site);
        // wait() returns false when no signal arrives in time, which is the wanted outcome. The
        // 150 ms on top of the delay give a late timer the chance to show itself.
        QVERIFY(!tree.selections.wait(LocationTreeView::CurrentChangeDelayMs + 150));
        QCOMPARE(tree.selected().size(), 1);

        // Away and back within the pause: the document's place stays.
        tree.selections.clear();
        // The spy's count and the recorder's list are separate stores, so both are emptied before
        // the second round.
        tree.recorder.items.clear();
        tree.click(tree.area("Hall"));
        tree.click(site);
        QVERIFY(!tree.selections.wait(LocationTreeView::CurrentChangeDelayMs + 150));
        QVERIFY(tree.selected().isEmpty());
        QCOMPARE(tree.document->getPlaceModel()->getCurrentObject(), site);
    }

    // The click leaves Annex pending and the refresh comes before its pause is over. Nothing may
    // be announced afterwards, and the current object stays null because this document had none to
    // begin with.
    void rebuildDuringThePauseDropsThePendingRow()
    {
        ShownTree tree;
        tree.click(tree.area("Annex"));
        tree.view.refresh();
        QVERIFY(!tree.selections.wait(LocationTreeView::CurrentChangeDelayMs + 150));
        QVERIFY(tree.selected().isEmpty());
        QCOMPARE(tree.document->getPlaceModel()->getCurrentObject(), nullptr);
    }

    // Two effects of one click are told apart by time: the area's own current plan changes within
    // the click, the place model's selection follows after the pause.
    void planRowBecomesItsAreasPlanAtOnce()
    {
        ShownTree tree(R"({"plans": {"Hall": ["Ground", "Upper"]}})");
        SubLocation *hall = tree.area("Hall");
        FloorPlan *upper = hall->getFloorPlans().at(1);
        // Areas stand closed after a refresh, and a row in a closed branch has no rectangle to
        // click on.
        tree.view.expand(tree.view.findItem(hall));
        tree.click(upper);
        QCOMPARE(hall->getCurFloorPlan(), upper);
        // Checked straight after the click, before the event loop gets the time to end the pause;
        // the QTRY below then lets it run.
        QVERIFY(tree.selected().isEmpty());
        QTRY_COMPARE(tree.selected().size(), 1);
        QCOMPARE(tree.selected().first(), upper);
    }

    // Goes from no row to a site to an area. A site can take a further area but no plan; an area
    // can take a plan and be removed. Each step waits for the announcement count to grow, since
    // the actions are compared once the row has settled.
    void actionsFollowTheSettledRow()
    {
        ShownTree tree;
        QVERIFY(!m_addSubLocation->isEnabled());
        tree.click(DocumentBuilder::site(tree.document.get()));
        QTRY_COMPARE(tree.selected().size(), 1);
        QVERIFY(!m_addFloorPlan->isEnabled());
        QVERIFY(m_addSubLocation->isEnabled());
        QVERIFY(m_addLocation->isEnabled());
        tree.click(tree.area("Annex"));
        QTRY_COMPARE(tree.selected().size(), 2);
        QVERIFY(m_addFloorPlan->isEnabled());
        QVERIFY(m_remove->isEnabled());
    }

    // Walks one area through refusal, deletion and restoring. Deleting sets a flag and keeps the
    // row, so the same action can turn into Restore and undo it.
    void deleteAsksThenFlagsAndOffersRestore()
    {
        // No plans are given, so the one floor plan in the question is the one the builder gives
        // Hall by itself.
        ShownTree tree(R"({"anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall"},
                                       {"name": "A3", "area": "Hall"}]})");
        SubLocation *hall = tree.area("Hall");
        tree.view.setCurrentItem(hall);
        QSignalSpy planItemChanged(&tree.view, &LocationTreeView::PlanItemChanged);
        ScriptedPrompts prompts;

        // Queued ahead of the trigger because the question is asked and answered inside it; the
        // call is already recorded when trigger() returns.
        prompts.answerMessage(QMessageBox::No);
        m_remove->trigger();
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call question = prompts.calls().first();
        QCOMPARE(question.title, QStringLiteral("Deleting..."));
        // Named by its name; the tree's counts after it are no part of it.
        QCOMPARE(question.text, QStringLiteral("Do you want to delete selected item ('Hall')?\n"
                                               "Deleted with it: 3 anchors, 1 floor plan."));
        QCOMPARE(question.icon, QMessageBox::Warning);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::No);
        // The signal comes once even though the answer was No, so a listener cannot take it as
        // proof of a deletion.
        QCOMPARE(planItemChanged.count(), 1);
        QVERIFY(!hall->isDeleted());
        // Delete is the fourth entry. The later checks read it as value(3), which gives an empty
        // string for a shorter menu and so fails the comparison instead of running past the end.
        QCOMPARE(tree.contextMenuTexts(), (QStringList{"action_append_location", "action_append_sublocation",
                                                       "action_append_floorplan", "Delete", "&Refresh"}));

        prompts.answerMessage(QMessageBox::Yes);
        m_remove->trigger();
        QVERIFY(hall->isDeleted());
        // The flagged area can still be found in the tree; its struck-out font is what tells the
        // user of the deletion.
        QVERIFY(tree.view.findItem(hall).isValid());
        QVERIFY(tree.view.findItem(hall).data(Qt::FontRole).value<QFont>().strikeOut());
        QCOMPARE(tree.contextMenuTexts().value(3), QStringLiteral("Restore"));
        QCOMPARE(m_remove->text(), QStringLiteral("Restore"));

        // Restoring asks nothing: no answer is queued and the number of prompts stays at two.
        m_remove->trigger();
        QCOMPARE(prompts.calls().size(), 2);
        QVERIFY(!hall->isDeleted());
        QCOMPARE(tree.contextMenuTexts().value(3), QStringLiteral("Delete"));
    }

    // The question names what goes with a site or an area; items flagged deleted already and
    // the empty plan of an area without any are not counted.
    void deleteQuestionCountsWhatGoesWithThePlace_data()
    {
        // Holds an area's name, "Hall plan" for the plan of Hall, or an empty string for the site.
        QTest::addColumn<QString>("place");
        // What the question adds after its first line, beginning with the line break; empty when
        // nothing is listed.
        QTest::addColumn<QString>("withIt");
        QTest::newRow("area with anchors, zones, coverage and a diagram item")
            << "Hall" << "\nDeleted with it: 2 anchors, 1 floor plan, 2 zones, 1 coverage shape, "
                         "1 IT diagram item.";
        QTest::newRow("area with one anchor") << "Annex" << "\nDeleted with it: 1 anchor.";
        // The site sums up its areas: two anchors from Hall and one from Annex make three. The
        // zone Roaming names no area and is left out, so the zones remain at Hall's two.
        QTest::newRow("site") << "" << "\nDeleted with it: 2 areas, 3 anchors, 1 floor plan, 2 zones, "
                                       "1 coverage shape, 1 IT diagram item.";
        // A plan takes nothing along, although its area holds anchors and zones.
        QTest::newRow("floor plan") << "Hall plan" << "";
    }

    void deleteQuestionCountsWhatGoesWithThePlace()
    {
        QFETCH(QString, place);
        QFETCH(QString, withIt);
        // Hall gets three anchors and three zones with one of each flagged deleted, hence the
        // expected two and two. Annex has an empty list of plans, so no floor plan is counted for
        // it.
        ShownTree tree(R"({"plans": {"Annex": []},
                           "anchors": [{"name": "A1", "area": "Hall"}, {"name": "A2", "area": "Hall"},
                                       {"name": "A3", "area": "Hall", "deleted": true},
                                       {"name": "N1", "area": "Annex"}],
                           "zones": [{"name": "Z1", "area": "Hall"}, {"name": "Z2", "area": "Hall"},
                                     {"name": "Z3", "area": "Hall", "deleted": true}, {"name": "Roaming"}]})");
        SubLocation *hall = tree.area("Hall");
        Document *document = tree.document.get();
        // Coverage layers and the device are tied to Hall through its UID, which is how the count
        // can find them from the area.
        document->getCoverageModel()->insertLayer(nullptr, makeCoverageLayer("2D", squareAt(0, 0, 1000), hall->getUID()),
                                                  false);
        CoverageLayer *gone = makeCoverageLayer("0D", {{0, 0}}, hall->getUID());
        document->getCoverageModel()->insertLayer(nullptr, gone, false);
        // Flagged after it was inserted, so the model still holds two layers for Hall while the
        // question has to speak of one.
        gone->setDeleteFlag(true);
        ITDiagramItem *device = makeDevice("SWITCH", "D1", 0, 0, 0, "sw");
        device->setAreaUID(hall->getUID());
        document->getITDiagramModel()->insertItem(nullptr, device, false);

        IProperties *item = DocumentBuilder::site(document);
        if (place == "Hall plan")
            item = DocumentBuilder::plan(document, "Hall");
        else if (!place.isEmpty())
            item = tree.area(place);
        tree.view.setCurrentItem(item);
        // The edit role yields the bare name, which is what the question quotes.
        const QString name = tree.view.currentIndex().data(Qt::EditRole).toString();
        ScriptedPrompts prompts;
        // Refusing keeps the item unflagged, so each data row checks the wording alone.
        prompts.answerMessage(QMessageBox::No);
        m_remove->trigger();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().text,
                 QStringLiteral("Do you want to delete selected item ('%1')?").arg(name) + withIt);
        QVERIFY(!item->isDeleted());
    }

    // The first press goes from the area to its site. The site is the top level, so the second
    // press has to keep it current and not clear the row.
    void backspaceGoesUpOneLevel()
    {
        ShownTree tree;
        Location *site = DocumentBuilder::site(tree.document.get());
        tree.view.setCurrentItem(tree.area("Hall"));
        QTest::keyClick(&tree.view, Qt::Key_Backspace);
        QCOMPARE(tree.view.getCurrentItem(), site);
        QTest::keyClick(&tree.view, Qt::Key_Backspace);
        QCOMPARE(tree.view.getCurrentItem(), site);
    }

    // Hall is opened by hand first, otherwise finding it closed afterwards would prove nothing.
    void refreshOpensSitesAndClosesAreas()
    {
        ShownTree tree;
        const QModelIndex hall = tree.view.findItem(tree.area("Hall"));
        tree.view.expand(hall);
        tree.view.refresh();
        // Rows are looked up again after the refresh, because an index taken before the rebuild
        // need not be valid any longer.
        QVERIFY(tree.view.isExpanded(tree.view.findItem(DocumentBuilder::site(tree.document.get()))));
        QVERIFY(!tree.view.isExpanded(tree.view.findItem(tree.area("Hall"))));
    }

    // The command is given on an area, yet the new area goes into that area's site, next to Annex
    // and not beneath it.
    void addingAnAreaMakesItCurrent()
    {
        ShownTree tree;
        QSignalSpy planItemChanged(&tree.view, &LocationTreeView::PlanItemChanged);
        tree.view.setCurrentItem(tree.area("Annex"));
        m_addSubLocation->trigger();
        QCOMPARE(planItemChanged.count(), 1);
        // The cast gives null when the current row is something other than an area, which the next
        // check reports.
        auto *added = dynamic_cast<SubLocation *>(tree.view.getCurrentItem());
        QVERIFY(added);
        QCOMPARE(added->parent(), DocumentBuilder::site(tree.document.get()));
    }

    void cancelledImageChoiceAddsNoPlan()
    {
        ShownTree tree;
        QSignalSpy planItemChanged(&tree.view, &LocationTreeView::PlanItemChanged);
        tree.view.setCurrentItem(tree.area("Hall"));
        ScriptedPrompts prompts;
        // An empty path is what a cancelled file dialog returns.
        prompts.answerOpenFile(QString());
        m_addFloorPlan->trigger();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(planItemChanged.count(), 0);
        // Still the one plan that the builder gave Hall.
        QCOMPARE(tree.area("Hall")->getFloorPlans().size(), 1);
    }

    // Follows one picture from disk through the command. The space in the file name shows that the
    // plan is called exactly like its file, extension included.
    void chosenImageAddsAPlanWithItsPicture()
    {
        ShownTree tree;
        QFile picture(QDir(TestEnvironment::makeTempDir("tree-plan")).filePath("ground floor.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        QVERIFY(picture.write(PlanPicture::png(QSize(300, 200), Qt::yellow)) > 0);
        // Closing flushes the buffered bytes; without it the command could read a file that is
        // still incomplete.
        picture.close();
        const QString path = picture.fileName();
        QSignalSpy planItemChanged(&tree.view, &LocationTreeView::PlanItemChanged);
        QSignalSpy handedOver(&tree.view, &LocationTreeView::dataReceived);
        tree.view.setCurrentItem(tree.area("Hall"));
        ScriptedPrompts prompts;
        prompts.answerOpenFile(path);
        m_addFloorPlan->trigger();

        QCOMPARE(planItemChanged.count(), 1);
        const QList<FloorPlan *> plans = tree.area("Hall")->getFloorPlans();
        // Hall starts with one plan, so the added one is the second and stands last.
        QCOMPARE(plans.size(), 2);
        const FloorPlan *added = plans.last();
        QCOMPARE(added->getDisplayName(), QStringLiteral("ground floor.png"));
        QCOMPARE(added->getUrl(), path);
        QCOMPARE(added->getWidth(), 300);
        QCOMPARE(added->getHeight(), 200);
        // The image store gets the bytes and the size read from the file.
        QCOMPARE(handedOver.count(), 1);
        // The arguments compared are the plan's UID at 0, its bytes at 1 and the picture size at
        // 3.
        QCOMPARE(handedOver.at(0).at(0).toString(), added->getUID());
        QCOMPARE(handedOver.at(0).at(1).toByteArray(), added->getImageData());
        QCOMPARE(handedOver.at(0).at(3).toSize(), QSize(300, 200));
        // The store decodes a preview on its workers: none may outlive the program.
        ImageManager::destroy();
    }

    // The command shows its plan at once (no pause for arrow keys), with the file's bytes
    // stored as read; a second plan added while the first picture is still being decoded,
    // and a file cut short after its header, lose nothing: each plan keeps its own bytes and
    // the store answers each with its own picture, or with its stand-in.
    void addedPlansShowAtOnceAndKeepTheirBytes()
    {
        ShownTree tree;
        const QString folder = TestEnvironment::makeTempDir("tree-plans");
        // Returns the full path, or a null string when the file could not be opened or was not
        // written whole. The file closes as the lambda returns, so its content is on disk before a
        // path is used.
        const auto write = [&folder](const QString &name, const QByteArray &bytes) {
            QFile file(QDir(folder).filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
        };
        // The pictures differ in size, so one delivered under the wrong plan's UID shows up in the
        // sizes collected below.
        const QByteArray first = PlanPicture::png(QSize(1200, 800), Qt::yellow);
        const QByteArray second = PlanPicture::png(QSize(640, 480), Qt::darkGreen);
        // The header whole, the pixels cut short.
        const QByteArray cut = PlanPicture::png(QSize(500, 400), Qt::red).left(60);
        const QStringList paths = {write("first.png", first), write("second.png", second), write("cut.png", cut)};
        QVERIFY(!paths.contains(QString()));

        // The project shown, as in the window: its plans are named by the store's reports.
        DocumentsManager::Instance()->setCurrentDocument(tree.document.get());
        // Runs on each way out, a failed check's early return included. It is declared after the
        // tree and so runs first, while the document still exists.
        const auto notShown = qScopeGuard([] { DocumentsManager::Instance()->setCurrentDocument(nullptr); });
        CapturedLog log;
        ImageManager *store = ImageManager::getInstance();
        QHash<QString, QSize> decoded;
        QHash<QString, int> standIns;
        connect(store, &ImageManager::imageReady, this,
                [&](const QString &uid, ImageManager::ImageType type, QImage image, QSize) {
                    if (type != ImageManager::FullImage)
                        return;
                    if (image == store->getDefaultImage())
                        ++standIns[uid];
                    else
                        decoded.insert(uid, image.size());
                });

        tree.view.setCurrentItem(tree.area("Hall"));
        // Hall's own delayed announcement has to be through first, or it could fall into the
        // counts taken in the loop.
        QTRY_COMPARE(tree.document->getPlaceModel()->getCurrentPlace(), static_cast<IProperties *>(tree.area("Hall")));
        ScriptedPrompts prompts;
        QList<FloorPlan *> added;
        for (const QString &path : paths) {
            prompts.answerOpenFile(path);
            // Taken just before the trigger and compared right after it without waiting, so a plan
            // that was announced after the usual pause would fail here.
            const int before = tree.selected().size();
            m_addFloorPlan->trigger();
            // Current within the command: the view switches while the picture is decoded.
            QCOMPARE(tree.selected().size(), before + 1);
            auto *plan = dynamic_cast<FloorPlan *>(tree.selected().constLast());
            QVERIFY(plan);
            QCOMPARE(tree.area("Hall")->getCurFloorPlan(), plan);
            QCOMPARE(tree.view.getCurrentItem(), static_cast<IProperties *>(plan));
            added.append(plan);
            // Back on the area for the next one, as a user who adds plans in a row.
            tree.view.setCurrentItem(tree.area("Hall"));
        }
        // The builder's plan and the three added ones.
        QCOMPARE(tree.area("Hall")->getFloorPlans().size(), 4);

        const QList<QByteArray> bytes = {first, second, cut};
        // The size is read from the header alone, a cut file's as far as it goes.
        QByteArray cutCopy = cut;
        QBuffer cutBuffer(&cutCopy);
        cutBuffer.open(QIODevice::ReadOnly);
        // The cut file's size is asked of QImageReader instead of being written down as 500 × 400,
        // so the expectation matches what Qt gets out of the 60 bytes.
        const QList<QSize> sizes = {QSize(1200, 800), QSize(640, 480), QImageReader(&cutBuffer).size()};
        for (int i = 0; i < added.size(); ++i) {
            FloorPlan *plan = added.at(i);
            QCOMPARE(plan->getImageData(), bytes.at(i));
            // This property is the number of bytes in the file, not the picture's dimensions.
            QCOMPARE(plan->getInt("size"), bytes.at(i).size());
            QCOMPARE(QSize(plan->getWidth(), plan->getHeight()), sizes.at(i));
            QCOMPARE(store->getOriginalData(plan->getUID()), bytes.at(i));
            store->onImageRequested(plan->getUID(), ImageManager::FullImage);
        }
        // Waits for the decoding; the QTRY checks after it keep the event loop running until the
        // answers have arrived. A UID without an answer yields an invalid size, which matches
        // neither picture.
        store->waitForLoaders();
        QTRY_COMPARE(decoded.value(added.at(0)->getUID()), QSize(1200, 800));
        QTRY_COMPARE(decoded.value(added.at(1)->getUID()), QSize(640, 480));
        // The file cut short decodes to nothing: its plan keeps its bytes and shows the stand-in.
        QTRY_VERIFY(standIns.value(added.at(2)->getUID()) > 0);
        QVERIFY(!decoded.contains(added.at(2)->getUID()));
        // The user is told once, by the plan's name, however often the picture is asked for.
        const int standInsBefore = standIns.value(added.at(2)->getUID());
        store->onImageRequested(added.at(2)->getUID(), ImageManager::FullImage);
        store->waitForLoaders();
        // The provisional answer and the decode's.
        QTRY_COMPARE(standIns.value(added.at(2)->getUID()), standInsBefore + 2);
        // One entry after two requests for the same picture, so the second failure was not
        // reported again.
        QCOMPARE(log.errorEntries().size(), 1);
        QVERIFY2(log.errorEntries().first().contains(QStringLiteral("\"cut.png\" could not be read")),
                 qPrintable(log.errorEntries().first()));
        // The three file choices were used up, so each trigger did open its dialog.
        QVERIFY(prompts.pendingAnswers() == 0);
        ImageManager::destroy();
    }

private:
    // Parent of the four actions; they are deleted together with this test object.
    QObject m_actions;
    QAction *m_addLocation = nullptr;
    QAction *m_addSubLocation = nullptr;
    QAction *m_addFloorPlan = nullptr;
    QAction *m_remove = nullptr;
};

MORVANDE_TEST_MAIN(TestLocationTreeView)
#include "tst_locationtreeview.moc"
