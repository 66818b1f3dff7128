// Cost of the schedule dock's connector table, against what any table of these rows pays.
//
// For 1,000, 5,000 and 20,000 connectors among a tenth as many anchors (one connector in
// twenty names an unknown source, one in twenty is a linear connector with too small a
// margin, half the anchors take part in far too many connectors, and some connectors are
// too long):
//
// - rebuild: ScheduleItemTableModel::refresh, then a sort by Slot and one by Source. The
//   floor builds the same row records (anchors looked up in a ready table) and stable-sorts
//   them twice by texts computed beforehand. Goal: at most 3x the floor.
// - paint: the queries of one paint, every role the model answers (display, edit, tooltip,
//   decoration, font, background, foreground, check state, user) of 40 rows x 8 columns
//   with 3 rows selected, where the valid rows begin, beside the Display queries of the
//   same cells. Goal: at most 5x at every size, i.e. a paint does not grow with the table.

#include "document/anchor.h"
#include "document/document.h"
#include "document/nodesmodel.h"
#include "document/tdoamodel.h"
#include "document/tdoaschedule.h"
#include "document/tdoascheduleitem.h"
#include "document/tdoascheduleview.h"
#include "schedule/scheduleitemtablemodel.h"
#include "support/benchtiming.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr double kRebuildGoal = 3.0;
constexpr double kPaintGoal = 5.0;
constexpr int kPaintRows = 40;
constexpr int kPaintsPerRound = 50;
constexpr int kPaintRounds = 15;

struct Site {
    Document document;
    QTableView view;
    ScheduleItemTableModel *model = new ScheduleItemTableModel(&view);
    TDOASchedule *schedule = new TDOASchedule;

    explicit Site(int count)
    {
        view.setModel(model);
        NodesModel *nodes = document.getNodesModel();
        // Half the anchors are lightly used ("Light"), in about five connectors each along
        // a row of the grid; the other half ("Hub") carry every other connector and are
        // used far too often.
        const int anchors = count / 10;
        const int light = anchors / 2;
        for (int i = 0; i < anchors; ++i) {
            auto *anchor = new Anchor(nullptr);
            anchor->setUID(QStringLiteral("uid-%1").arg(i));
            anchor->insert(QStringLiteral("name"),
                           i < light ? QStringLiteral("Light %1").arg(i) : QStringLiteral("Hub %1").arg(i));
            anchor->insert(QStringLiteral("sublocation_uid"), QStringLiteral("area"));
            anchor->insert(QStringLiteral("loc_x"), 12000.0 * (i % 20));
            anchor->insert(QStringLiteral("loc_y"), 12000.0 * (i / 20));
            nodes->insertAnchor(anchor, false);
        }
        const auto uid = [](int i) { return QStringLiteral("uid-%1").arg(i); };
        for (int i = 0; i < count; ++i) {
            auto *item = new TDOAScheduleItem(nullptr);
            const bool lightPair = i < count / 8;
            const bool linear = i % 2 == 0;
            QString source = lightPair ? uid(i % light) : uid(light + i % (anchors - light));
            const QString destination =
                lightPair ? uid(i % light + 1 < light ? i % light + 1 : i % light - 1)
                          : uid(light + (i * 7 + 1) % (anchors - light));
            if (i % 20 == 7)
                source = QStringLiteral("gone");
            item->insert(QStringLiteral("src_uid"), source);
            item->insert(QStringLiteral("dst_uid"), destination);
            item->insert(QStringLiteral("dimension"), linear ? 1 : 2);
            item->insert(QStringLiteral("edge_type"), 0);
            item->insert(QStringLiteral("margin"), linear && i % 20 != 4 ? 3000 : 500);
            item->setSlotNumber(1 + (i * 37) % 250);
            item->setSlotSection(linear ? QChar(i % 4 == 0 ? 'A' : 'B') : QChar());
            schedule->appendItem(item);
        }
        document.getTDOAModel()->setSchedules({schedule});
        model->setDocument(&document);
        document.getTDOAModel()->selectSchedule(schedule);
        model->refresh();
    }
};

// The floor's row: what any table of these connectors keeps per row.
struct Record {
    TDOAScheduleItem *item;
    Anchor *source;
    Anchor *destination;
    QString bias;
};

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    bool goalsMet = true;
    for (const int count : {1000, 5000, 20000}) {
        Site site(count);
        ScheduleItemTableModel &model = *site.model;
        const int rounds = count > 10000 ? 3 : 5;
        const TDOAScheduleView &shown = *site.document.getTDOAModel()->getScheduleView();

        // Floor of the rebuild: the texts and the anchor table are ready beforehand.
        QHash<QString, Anchor *> anchorTable;
        for (Anchor *anchor : site.document.getNodesModel()->getAnchors())
            anchorTable.insert(anchor->getUID(), anchor);
        QHash<const TDOAScheduleItem *, QString> slotTexts;
        QHash<const TDOAScheduleItem *, QString> sourceTexts;
        for (TDOAScheduleItem *item : shown) {
            slotTexts.insert(item, item->getSlot());
            Anchor *source = anchorTable.value(item->getString(QStringLiteral("src_uid")));
            sourceTexts.insert(item, source ? source->getName() : QString());
        }
        std::vector<Record *> records;
        const qint64 floorNs = bestOfRoundsNs(rounds, [&] {
            records.reserve(static_cast<size_t>(shown.size()));
            for (TDOAScheduleItem *item : shown) {
                records.push_back(new Record{item, anchorTable.value(item->getString(QStringLiteral("src_uid"))),
                                             anchorTable.value(item->getString(QStringLiteral("dst_uid"))), QString()});
            }
            for (const QHash<const TDOAScheduleItem *, QString> *texts : {&slotTexts, &sourceTexts}) {
                std::vector<std::pair<QString, Record *>> keyed;
                keyed.reserve(records.size());
                for (Record *record : records)
                    keyed.emplace_back(texts->value(record->item), record);
                std::stable_sort(keyed.begin(), keyed.end(),
                                 [](const std::pair<QString, Record *> &a, const std::pair<QString, Record *> &b) {
                                     return a.first < b.first;
                                 });
                for (size_t i = 0; i < keyed.size(); ++i)
                    records[i] = keyed[i].second;
            }
            qDeleteAll(records);
            records.clear();
        });
        const qint64 rebuildNs = bestOfRoundsNs(rounds, [&] {
            model.sort(-1);
            model.refresh();
            model.sort(ScheduleItemTableModel::ColumnSlot, Qt::AscendingOrder);
            model.sort(ScheduleItemTableModel::ColumnSource, Qt::AscendingOrder);
        });
        const double rebuildRatio = double(rebuildNs) / double(floorNs);

        // One paint where valid rows begin (their checks cost the most), three rows selected.
        int first = 0;
        while (first < model.recordCount()
               && model.index(first, 0).data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::black))
            ++first;
        first = qMin(first, model.recordCount() - kPaintRows);
        model.setSelectedRows({first + 3, first + 10, first + 30});
        const QVector<int> roles{Qt::DisplayRole,    Qt::EditRole,       Qt::ToolTipRole,
                                 Qt::DecorationRole, Qt::FontRole,       Qt::BackgroundRole,
                                 Qt::ForegroundRole, Qt::CheckStateRole, Qt::UserRole};
        int valid = 0;
        const qint64 displayNs = bestOfRoundsNs(kPaintRounds, [&] {
            for (int paint = 0; paint < kPaintsPerRound; ++paint) {
                for (int row = first; row < first + kPaintRows; ++row)
                    for (int column = 0; column < ScheduleItemTableModel::ColumnCount; ++column)
                        valid += model.data(model.index(row, column), Qt::DisplayRole).isValid();
            }
        });
        const qint64 paintNs = bestOfRoundsNs(kPaintRounds, [&] {
            for (int paint = 0; paint < kPaintsPerRound; ++paint) {
                for (int row = first; row < first + kPaintRows; ++row)
                    for (int column = 0; column < ScheduleItemTableModel::ColumnCount; ++column) {
                        const QModelIndex index = model.index(row, column);
                        for (const int role : roles)
                            valid += model.data(index, role).isValid();
                    }
            }
        });
        const double paintRatio = double(paintNs) / double(displayNs);

        int flagged = 0;
        for (int row = 0; row < model.recordCount(); ++row)
            flagged += model.index(row, 0).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::darkRed);

        const bool met = rebuildRatio <= kRebuildGoal && paintRatio <= kPaintGoal;
        goalsMet &= met;
        out << count << " connectors (" << flagged << " flagged): rebuild " << rebuildNs / 1000 << " us, floor "
            << floorNs / 1000 << " us, ratio " << QString::number(rebuildRatio, 'f', 2) << " (goal <= " << kRebuildGoal
            << "); paint " << paintNs / kPaintsPerRound / 1000.0 << " us, display floor "
            << displayNs / kPaintsPerRound / 1000.0 << " us, ratio " << QString::number(paintRatio, 'f', 2)
            << " (goal <= " << kPaintGoal << ")" << (met ? "" : "  GOAL MISSED") << "\n";
        out.flush();
        if (valid < 0)
            out << valid;
    }
    out << (goalsMet ? "all goals met\n" : "a goal was missed\n");
    return goalsMet ? 0 : 1;
}
