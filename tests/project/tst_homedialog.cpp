#include "project/dochistory.h"
#include "project/homedialog.h"
#include "support/contextmenu.h"
#include "support/recordingpaintdevice.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {
IProperties fileItem(const QString &path, const QString &company, const QString &project,
                     const QString &url = QString(), const QString &token = QString())
{
    return IProperties({{"filepath", path}, {"company", company}, {"login", "joe@k.org"},
                        {"project", project}, {"location", "Bldg 1"}, {"url", url}, {"project_token", token}});
}

IProperties serverItem(const QString &url, const QString &company, const QString &project, const QString &token)
{
    return IProperties({{"url", url}, {"company", company}, {"login", "bob@k.org"},
                        {"project", project}, {"location", ""}, {"project_token", token}});
}

// Stores the items, most recent first, as the history would have them.
void storeHistory(const QList<IProperties> &items, const QStringList &urls = {})
{
    DocHistory history;
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i).getString("filepath").isEmpty())
            history.insertServerItem(items.at(i));
        else
            history.insertFileItem(items.at(i));
    }
    history.save();
    QSettings().setValue("DocHistory/urls", urls);
}

QListWidget *recentList(HomeDialog &dialog)
{
    return dialog.findChild<QListWidget *>("listRecent");
}

// Opens the list's context menu as a right click would, reads its entries and clicks the
// one named (or closes the menu when none is).
QList<MenuEntry> runContextMenu(HomeDialog &dialog, const QString &click = QString())
{
    return runContextMenu(recentList(dialog)->viewport(), QPoint(20, 20), click);
}

QStringList visibleProjects(HomeDialog &dialog)
{
    QStringList projects;
    QListWidget *list = recentList(dialog);
    for (int i = 0; i < list->count(); ++i) {
        if (!list->isRowHidden(i))
            projects.append(list->item(i)->data(Qt::UserRole).toHash().value("project").toString());
    }
    return projects;
}

int countColour(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    }
    return count;
}
}

class TestHomeDialog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QSettings().remove("DocHistory");
        QSettings().remove("HomeDialog");
    }

    void buttonsReportTheirChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("new") << "button_projects_new" << "Create a &New\nproject file" << 1;
        QTest::newRow("open") << "button_projects_open" << "Load project\nfrom &File" << 2;
        QTest::newRow("connect") << "button_projects_connect" << "Load project\nfrom &Server" << 3;
    }

    void buttonsReportTheirChoice()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        QFETCH(int, result);
        storeHistory({fileItem("/d/one.ktv", "ACME", "North")});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Home"));
        QCOMPARE(dialog.getResult(), 0);
        auto *toolButton = dialog.findChild<QToolButton *>(button);
        QVERIFY(toolButton);
        QCOMPARE(toolButton->text(), text);
        dialog.show();
        QTest::mouseClick(toolButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getResult(), result);
        // No row is current: nothing is handed over.
        QVERIFY(dialog.getProperties().isEmpty());
    }

    void chosenRowsHandTheirItemOver()
    {
        const IProperties file = fileItem("/d/one.ktv", "ACME", "North", "https://srv", "tok-1");
        const IProperties server = serverItem("https://srv", "ACME", "South", "tok-2");
        storeHistory({server, file});
        DocHistory history;
        history.load();
        {
            HomeDialog dialog(nullptr, history);
            recentList(dialog)->setCurrentRow(1);
            QTest::mouseClick(dialog.findChild<QToolButton *>("button_projects_connect"), Qt::LeftButton);
            // Loading from the server with a file row current: the row's item, file path and all.
            QCOMPARE(dialog.getResult(), 3);
            QCOMPARE(QVariantHash(dialog.getProperties()), QVariantHash(file));
        }
        {
            HomeDialog dialog(nullptr, history);
            dialog.show();
            QListWidget *list = recentList(dialog);
            list->setCurrentRow(0);
            QTest::keyClick(list, Qt::Key_Return);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.getResult(), 4);
            QCOMPARE(QVariantHash(dialog.getProperties()), QVariantHash(server));
        }
        QVERIFY(!QSettings().value("HomeDialog/geometry").toByteArray().isEmpty());
    }

    void contextMenuEnablesWhatTheCurrentRowAllows_data()
    {
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QStringList>("enabled");
        const QStringList always = {"Create new project", "Open new project", "Load new Project"};
        QTest::newRow("empty list") << -1 << true << always;
        QTest::newRow("no current row") << -1 << false << always + QStringList{"Clear recent list"};
        QTest::newRow("file row") << 0 << false
                                  << QStringList{"Open selected project"} + always
                                         + QStringList{"Delete selected item", "Clear recent list"};
        QTest::newRow("server row") << 1 << false
                                    << QStringList{"Load selected project"} + always
                                           + QStringList{"Delete selected item", "Clear recent list"};
    }

    void contextMenuEnablesWhatTheCurrentRowAllows()
    {
        QFETCH(int, currentRow);
        QFETCH(bool, emptyList);
        QFETCH(QStringList, enabled);
        if (!emptyList)
            storeHistory({fileItem("/d/one.ktv", "ACME", "North"), serverItem("https://srv", "ACME", "South", "t")});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        dialog.show();
        recentList(dialog)->setCurrentRow(currentRow);
        const QList<MenuEntry> entries = runContextMenu(dialog);
        QCOMPARE(entryTexts(entries), QStringList({"Open selected project", "Load selected project", "Create new project",
                                     "Open new project", "Load new Project", "Delete selected item",
                                     "Clear recent list"}));
        QCOMPARE(enabledEntries(entries), enabled);
        QCOMPARE(dialog.getResult(), 0);
    }

    void contextMenuEntriesMakeTheirChoice_data()
    {
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("project");
        QTest::newRow("open selected") << 0 << "Open selected project" << 4 << "North";
        QTest::newRow("load selected") << 1 << "Load selected project" << 4 << "South";
        QTest::newRow("create") << 0 << "Create new project" << 1 << "";
        QTest::newRow("open new") << 0 << "Open new project" << 2 << "";
        QTest::newRow("load new") << 1 << "Load new Project" << 3 << "South";
    }

    void contextMenuEntriesMakeTheirChoice()
    {
        QFETCH(int, currentRow);
        QFETCH(QString, entry);
        QFETCH(int, result);
        QFETCH(QString, project);
        storeHistory({fileItem("/d/one.ktv", "ACME", "North"), serverItem("https://srv", "ACME", "South", "t")});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        dialog.show();
        recentList(dialog)->setCurrentRow(currentRow);
        runContextMenu(dialog, entry);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getResult(), result);
        QCOMPARE(dialog.getProperties().getString("project"), project);
    }

    void deleteSelectedItemLeavesTheStoredHistoryAtOnce()
    {
        storeHistory({fileItem("/d/one.ktv", "ACME", "North"), fileItem("/d/two.ktv", "ACME", "West"),
                      serverItem("https://srv", "ACME", "South", "t")});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        dialog.show();
        recentList(dialog)->setCurrentRow(1);
        runContextMenu(dialog, "Delete selected item");

        QCOMPARE(dialog.result(), int(QDialog::Rejected)); // no choice was made
        QCOMPARE(visibleProjects(dialog), QStringList({"North", "South"}));
        DocHistory stored;
        stored.load();
        QCOMPARE(stored.getItems().size(), 2);
        QCOMPARE(stored.getItems().at(1).getString("project"), QStringLiteral("South"));
    }

    void clearingAsksFirstAndKeepsTheAddresses()
    {
        storeHistory({fileItem("/d/one.ktv", "ACME", "North"), serverItem("https://srv", "ACME", "South", "t")},
                     {"https://srv", "https://other"});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        dialog.show();
        ScriptedPrompts prompts;
        prompts.answerMessage(QMessageBox::No);
        runContextMenu(dialog, "Clear recent list");
        QCOMPARE(prompts.calls().size(), 1);
        const ScriptedPrompts::Call &call = prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Clearing..."));
        QCOMPARE(call.text, QStringLiteral("Do you want to clear recents list?"));
        QCOMPARE(call.icon, QMessageBox::Warning);
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.defaultButton, QMessageBox::No);
        QCOMPARE(recentList(dialog)->count(), 2);
        QCOMPARE(storedItemCount(), 2);

        prompts.answerMessage(QMessageBox::Yes);
        runContextMenu(dialog, "Clear recent list");
        QCOMPARE(recentList(dialog)->count(), 0);
        QCOMPARE(storedItemCount(), 0);
        QCOMPARE(QSettings().value("DocHistory/urls").toStringList(), QStringList({"https://srv", "https://other"}));
    }

    void searchFiltersOnWhatTheCardsShow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("empty") << "" << QStringList{"North", "South", "West", "East"};
        QTest::newRow("one letter, other case") << "a" << QStringList{"North", "East"};
        QTest::newRow("company") << "acme" << QStringList{"North"};
        QTest::newRow("file path") << "TWO" << QStringList{"West"};
        QTest::newRow("server address of a server row only") << "DELTA" << QStringList{"East"};
        QTest::newRow("project token never") << "zz" << QStringList{};
    }

    void searchFiltersOnWhatTheCardsShow()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, visible);
        storeHistory({fileItem("/d/one.ktv", "ACME", "North", "https://srv1", "t1"),
                      serverItem("https://srv1", "", "South", "zzaazz"),
                      fileItem("/d/two.ktv", "K", "West", "https://delta", "t3"),
                      serverItem("https://delta", "K", "East", "t4")});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        auto *search = dialog.findChild<QLineEdit *>("editor_search");
        QTest::keyClicks(search, "q"); // something hidden first, so that clearing must show it again
        search->clear();
        QTest::keyClicks(search, text);
        QCOMPARE(visibleProjects(dialog), visible);
        QCOMPARE(recentList(dialog)->count(), 4);
        QCOMPARE(history.getItems().size(), 4);
    }

    void cardsShowTheirKindAndTheCurrentRow()
    {
        storeHistory({fileItem("/d/one.ktv", "ACME", "North", "https://srv", "t1"),
                      serverItem("https://srv", "ACME", "South", "t2"),
                      serverItem("https://other", "ACME", "East", "t3")});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget *list = recentList(dialog);
        list->setCurrentRow(2);
        const QImage image = list->viewport()->grab().toImage();

        const QColor fileCard(248, 248, 248);
        const QColor fileText(32, 32, 196);
        const QColor white(Qt::white);
        const QColor black(Qt::black);
        const QColor current(Qt::lightGray);
        const QRect fileRect = list->visualItemRect(list->item(0));
        const QRect serverRect = list->visualItemRect(list->item(1));
        const QRect currentRect = list->visualItemRect(list->item(2));
        QCOMPARE(fileRect.height(), list->fontMetrics().height() * 8);
        // Below the last text line the card is plain.
        const auto plainSpot = [](const QRect &rect) { return QPoint(rect.right() - 12, rect.bottom() - 12); };
        QCOMPARE(QColor(image.pixel(plainSpot(fileRect))), fileCard);
        QCOMPARE(QColor(image.pixel(plainSpot(serverRect))), white);
        QCOMPARE(QColor(image.pixel(plainSpot(currentRect))), current);

        // Inside the outline, which takes the painter's pen, only text has colour.
        const auto inside = [](const QRect &rect) { return rect.adjusted(8, 8, -8, -8); };
        QVERIFY(countColour(image, inside(fileRect), fileText) > 20);
        QCOMPARE(countColour(image, inside(fileRect), black), 0);
        QVERIFY(countColour(image, inside(serverRect), black) > 20);
        QCOMPARE(countColour(image, inside(serverRect), fileText), 0);

        // The first value is the server: empty on a file card even though the item names one.
        const QFontMetrics metrics = list->fontMetrics();
        int labelWidth = 0;
        for (const char *label : {"Server:", "File:", "Company:", "Customer:", "Project:", "Location:"})
            labelWidth = qMax(labelWidth, metrics.horizontalAdvance(QLatin1String(label)));
        const auto serverValue = [&](const QRect &rect) {
            return QRect(rect.left() + labelWidth + 15, rect.top() + 15, 60, metrics.height());
        };
        QCOMPARE(countColour(image, serverValue(fileRect), fileCard), serverValue(fileRect).width() * metrics.height());
        QVERIFY(countColour(image, serverValue(serverRect), black) > 5);
    }

    // A value too long for its card keeps to one line: an address loses its middle, so that
    // a file's name (or a server's port) stays in sight; other values lose their end.
    void longValuesKeepToOneLine_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("head"); // empty: drawn whole
        QTest::addColumn<QString>("tail");
        const QString path = QStringLiteral("/home/ann/Projects/Harbour depot/survey 2024/harbour depot ground floor.ktv");
        QTest::newRow("long file path") << true << path << "/home" << "harbour depot ground floor.ktv";
        QTest::newRow("short file path") << true << "/d/one.ktv" << "" << "";
        QTest::newRow("long server address") << false << "https://rtls-server.harbourtown-logistics.example.org:8443"
                                             << "https://" << ":8443";
    }

    void longValuesKeepToOneLine()
    {
        QFETCH(bool, file);
        QFETCH(QString, value);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        storeHistory({file ? fileItem(value, "ACME", "North") : serverItem(value, "ACME", "North", "t1")});
        DocHistory history;
        history.load();
        HomeDialog dialog(nullptr, history);
        QListWidget *list = recentList(dialog);
        // A card too narrow for the value, wide enough for what must stay of it.
        RecordingPaintDevice device(QSize(2000, 400));
        const QFontMetrics metrics(QApplication::font(), &device);
        int labels = 0;
        for (const char *label : {"Server:", "File:", "Company:", "Customer:", "Project:", "Location:"})
            labels = qMax(labels, metrics.horizontalAdvance(QLatin1String(label)));
        const int kept = metrics.horizontalAdvance(head + QChar(0x2026) + tail);
        const int whole = metrics.horizontalAdvance(value);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = QRect(0, 0, labels + 25 + (head.isEmpty() ? whole + 20 : (kept + whole) / 2),
                            option.fontMetrics.height() * 8);
        {
            QPainter painter(&device);
            list->itemDelegate()->paint(&painter, option, list->model()->index(0, 0));
        }
        const QStringList texts = device.textStrings();
        if (head.isEmpty()) {
            QVERIFY2(texts.contains(value), qPrintable(texts.join('|')));
            return;
        }
        const QChar ellipsis(0x2026);
        const auto shown = std::find_if(texts.begin(), texts.end(), [&](const QString &text) {
            return text.startsWith(head) && text.endsWith(tail) && text.contains(ellipsis);
        });
        QVERIFY2(shown != texts.end(), qPrintable(texts.join('|')));
        QVERIFY(shown->size() < value.size());
        // Nothing of the value goes onto a second line.
        for (const QString &text : texts)
            QVERIFY2(text == *shown || !value.contains(text.trimmed()) || text.trimmed().isEmpty(),
                     qPrintable(texts.join('|')));
    }

private:
    static int storedItemCount()
    {
        DocHistory stored;
        stored.load();
        return stored.getItems().size();
    }
};

MORVANDE_TEST_MAIN(TestHomeDialog)
#include "tst_homedialog.moc"
