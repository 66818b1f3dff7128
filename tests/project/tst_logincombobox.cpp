/*
 * Checks how initLoginCombobox fills a LoginComboBox from a list of credentials: the two-column
 * popup, the data roles, the row chosen for a remembered credential and the matching of typed
 * text. Each test builds its own box on the stack, so no state passes between tests. The tests
 * that need layout or keyboard input show the box and wait for its window first; the others read
 * the model and the current index without a window.
 */
#include "project/logincombobox.h"
#include "support/testenvironment.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using Credential = RecentDataManager::Credential;
// QVariant has to know this type before the "current" column of rowToSelect can carry it through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(RecentDataManager::Credential)

class TestLoginComboBox : public QObject
{
    Q_OBJECT
private slots:
    void popupListsLoginAndSite()
    {
        LoginComboBox box;
        box.setEditable(true);
        initLoginCombobox(&box,
                          {{"a@kelstane.example", "srv.example:8443", "pw"}, {"b@kelstane.example", "", ""}},
                          Credential());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        auto *view = qobject_cast<QTableView *>(box.view());
        // QTableView makes sizeHintForColumn protected, while the base class has it public. Calls
        // through this pointer still reach the table's own version.
        QAbstractItemView *table = view;
        QVERIFY(view);
        QVERIFY(view->horizontalHeader()->isHidden());
        QVERIFY(view->verticalHeader()->isHidden());
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        QAbstractItemModel *model = box.model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("a@kelstane.example"));
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("srv.example:8443"));
        QCOMPARE(model->index(1, 1).data().toString(), QString());
        QCOMPARE(box.itemData(0, LoginComboBox::LoginRole).toString(), QStringLiteral("a@kelstane.example"));
        QCOMPARE(box.itemData(0, LoginComboBox::SiteRole).toString(), QStringLiteral("srv.example:8443"));
        QCOMPARE(box.itemData(0, LoginComboBox::PasswordRole).toString(), QStringLiteral("pw"));
        // With column hints of 120 and 80, for example, the popup must be at least 232 wide.
        QCOMPARE(view->minimumWidth(), table->sizeHintForColumn(0) + table->sizeHintForColumn(1) + 32);

        // Both columns whole, side by side.
        box.showPopup();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->visualRect(model->index(0, 1)).left() > view->visualRect(model->index(0, 0)).left());
        QVERIFY(view->columnWidth(0) >= table->sizeHintForColumn(0));
        QVERIFY(view->columnWidth(1) >= table->sizeHintForColumn(1));
        box.hidePopup();
    }

    void rowToSelect_data()
    {
        QTest::addColumn<Credential>("current");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        // Rows: 0 a@b on host, 1 a@b without site, 2 a@b on host again, 3 a@b without site again.
        QTest::newRow("login and site: the last such row") << Credential{"a@b", "host", ""} << 2 << "a@b";
        // An exact match takes the last such row (2, not 0), but the fallback takes the first row
        // with an empty site (1, not 3).
        QTest::newRow("other site: the first site-less row") << Credential{"a@b", "other", ""} << 1 << "a@b";
        QTest::newRow("unknown login: none") << Credential{"x@y", "host", ""} << -1 << "";
        QTest::newRow("nothing remembered: none") << Credential() << -1 << "";
        QTest::newRow("login in other capitals: none") << Credential{"A@B", "host", ""} << -1 << "";
    }

    void rowToSelect()
    {
        QFETCH(Credential, current);
        QFETCH(int, row);
        QFETCH(QString, text);
        LoginComboBox box;
        box.setEditable(true);
        // Leftover text shows that filling also resets the editor: the rows expecting -1 must end
        // with an empty text, not this one.
        box.setEditText(QStringLiteral("typed before"));
        initLoginCombobox(&box,
                          {{"a@b", "host", "1"}, {"a@b", "", "2"}, {"a@b", "host", "3"}, {"a@b", "", "4"}},
                          current);
        QCOMPARE(box.currentIndex(), row);
        QCOMPARE(box.currentText(), text);
    }

    void refillingReplacesTheRows()
    {
        LoginComboBox box;
        initLoginCombobox(&box, {{"a@b", "", ""}, {"c@d", "", ""}, {"e@f", "", ""}}, Credential());
        // Had the second fill appended, the count would be 4 and column 1 of row 0 would still be
        // empty.
        initLoginCombobox(&box, {{"g@h", "host", ""}}, Credential{"g@h", "host", ""});
        QCOMPARE(box.count(), 1);
        QCOMPARE(box.model()->index(0, 1).data().toString(), QStringLiteral("host"));
        QCOMPARE(box.currentIndex(), 0);
    }

    void typedLoginInOtherCapitalsSelectsNothing()
    {
        LoginComboBox box;
        box.setEditable(true);
        // Otherwise Return would add unmatched text as a new item and select it, hiding the result
        // under test.
        box.setInsertPolicy(QComboBox::NoInsert);
        initLoginCombobox(&box, {{"user@kelstane.example", "host", "secret"}}, Credential());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Created after the fill, so it counts just the changes that typing causes.
        QSignalSpy changes(&box, qOverload<int>(&QComboBox::currentIndexChanged));

        QTest::keyClicks(box.lineEdit(), QStringLiteral("USER@KELSTANE.EXAMPLE"));
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        box.lineEdit()->clearFocus();
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(changes.count(), 0);
        // MatchFixedString ignores case unless told otherwise, so a plain combo box would find row
        // 0 here.
        QCOMPARE(box.findText(QStringLiteral("USER@KELSTANE.EXAMPLE"), Qt::MatchFixedString), -1);

        box.lineEdit()->clear();
        // The same text in its stored case must select row 0, which proves that the -1 above came
        // from the case and not from keys that never arrived.
        QTest::keyClicks(box.lineEdit(), QStringLiteral("user@kelstane.example"));
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QCOMPARE(box.currentIndex(), 0);
    }
};

MORVANDE_TEST_MAIN(TestLoginComboBox)
#include "tst_logincombobox.moc"
