#include "common/maskedhistory.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

// A history entry that came back with a mask in a secret's place is never sent as it is:
// picking it selects the mask, and sending it is refused with the reason.
class TestMaskedHistory : public QObject
{
    Q_OBJECT
private slots:
    void findsTheMaskThatStandsForASecret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("query value") << "api/tdoa/settings/?password=***&token=***" << 28;
        QTest::newRow("a pass after an e-mail") << "api/projects/?email=ann@kelstane.example&pass=***" << 46;
        QTest::newRow("command words") << "set password=*** token=***" << 13;
        QTest::newRow("option with a blank") << "connect --password *** host" << 19;
        QTest::newRow("JSON member") << R"({"token":"***","name":"Gate"})" << 10;
        QTest::newRow("address password") << "http://admin:***@10.0.0.5:8830" << 13;
        QTest::newRow("bearer header") << "Authorization: Bearer ***" << 22;
        QTest::newRow("own stars first, then a mask") << "note *** password=***" << 18;
        // A "***" of the text's own is no secret's place.
        QTest::newRow("stars in prose") << "print *** here" << -1;
        QTest::newRow("stars as a pattern") << "api/nodes/?name=***" << -1;
        QTest::newRow("secret typed in") << "api/tdoa/settings/?password=hunter2" << -1;
        QTest::newRow("nothing") << "" << -1;
    }
    void findsTheMaskThatStandsForASecret()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(MaskedHistory::maskedSecretAt(text), expected);
    }

    // What an earlier run stored in the clear is listed masked, entries alike once, bounded.
    void storedEntriesAreMaskedOnceAndBounded()
    {
        const QStringList stored{"set password=hunter9", "set password=other1", "stat", "api/x?token=Zq9AbCdEf1",
                                 "ls", "ps"};
        QCOMPARE(MaskedHistory::entriesOf(stored, 3), QStringList({"set password=***", "stat", "api/x?token=***"}));
        QCOMPARE(MaskedHistory::entriesOf(stored, 100),
                 QStringList({"set password=***", "stat", "api/x?token=***", "ls", "ps"}));
    }

    // Picked with the arrow keys, as a person walks the list, the entry's mask is selected:
    // what is typed next takes its place and the text can be sent.
    void pickingAnEntrySelectsItsMask()
    {
        QComboBox box;
        box.setEditable(true);
        box.setInsertPolicy(QComboBox::NoInsert);
        box.addItems({"stat", "set password=*** token=***"});
        box.setCurrentIndex(0);
        MaskedHistory::selectMaskOnPick(&box);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();

        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.currentText(), QStringLiteral("set password=*** token=***"));
        QCOMPARE(box.lineEdit()->selectedText(), QStringLiteral("***"));
        QCOMPARE(box.lineEdit()->selectionStart(), 13);
        QTest::keyClicks(box.lineEdit(), QStringLiteral("hunter9"));
        QCOMPARE(box.currentText(), QStringLiteral("set password=hunter9 token=***"));
        QCOMPARE(MaskedHistory::maskedSecretAt(box.currentText()), 27);

        // An entry without a mask is picked as it is.
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(box.currentText(), QStringLiteral("stat"));
        QVERIFY(box.lineEdit()->selectedText().isEmpty());
    }

    void aTextWithAMaskIsNotSendable()
    {
        ScriptedPrompts prompts;
        QComboBox box;
        box.setEditable(true);
        box.setEditText(QStringLiteral("set password=*** token=TOKSER1"));
        prompts.answerMessage(QMessageBox::Ok);
        QVERIFY(!MaskedHistory::checkSendable(&box, nullptr, QStringLiteral("Send command")));
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).icon, QMessageBox::Warning);
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("Send command"));
        QCOMPARE(prompts.calls().at(0).text, MaskedHistory::refusalText());
        QCOMPARE(box.lineEdit()->selectionStart(), 13);
        QCOMPARE(box.lineEdit()->selectedText(), QStringLiteral("***"));

        box.setEditText(QStringLiteral("set password=hunter9 token=TOKSER1"));
        QVERIFY(MaskedHistory::checkSendable(&box, nullptr, QStringLiteral("Send command")));
        box.setEditText(QStringLiteral("print ***"));
        QVERIFY(MaskedHistory::checkSendable(&box, nullptr, QStringLiteral("Send command")));
        QCOMPARE(prompts.calls().size(), 1);
    }
};

MORVANDE_TEST_MAIN(TestMaskedHistory)
#include "tst_maskedhistory.moc"
