/*
 * Checks a message dialog that can remember an accepting answer under a settings key, both as a
 * form driven by mouse clicks and through a scripted prompt service. Since exec() blocks, a test
 * that opens the form first registers a callback with whenShown, and that callback presses a
 * button or closes the box. The boxes and the tests share one settings object, which is cleared
 * before each test and read back to see what was stored. A second test class runs in a child
 * process and saves a picture of the dialog, which the parent test then loads.
 */
#include "app/messagedialog.h"
#include "app/vornsetting.h"
#include "support/dialogdriver.h"
#include "support/screenchecks.h"
#include "support/scriptedprompts.h"
#include "support/testenvironment.h"
#include "support/widgetlookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

#include <memory>

namespace {
// Settings key of the reset question and of the screen check. Once true is stored under it, the
// question returns 1 without opening.
const char kKey[] = "do_not_show_reset";

// The boxes under test read the same object, so a value left by one test would decide the
// questions of the next.
VornSetting *preferences()
{
    return VornSetting::getInstance();
}

// Looks the part up by object name, as tick() does, so both names must stay equal to the ones in
// the form.
QDialogButtonBox *buttonBox(const MessageDialog &box)
{
    return child<QDialogButtonBox>(&box, "buttons");
}

QCheckBox *tick(const MessageDialog &box)
{
    return child<QCheckBox>(&box, "checkbox");
}

// Runs the box as its caller does and, once it is on screen, ticks the box when asked and
// presses the button as a person would. Returns what exec() returned.
int answer(MessageDialog &box, QDialogButtonBox::StandardButton button, bool ticked)
{
    // Has to be registered before exec(), which does not return until the box is closed. The tick
    // comes before the button, because the button press ends the dialog. The click lands 5 pixels
    // from the left edge at half height, on the check mark and not in the empty space that may
    // follow the text.
    whenShown(&box, [&box, button, ticked] {
        if (ticked)
            QTest::mouseClick(tick(box), Qt::LeftButton, Qt::NoModifier, QPoint(5, tick(box)->height() / 2));
        QPushButton *pressed = buttonBox(box)->button(button);
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);
    });
    return box.exec();
}

// The WIN mode's reset question, silenced by its key.
std::unique_ptr<MessageDialog> resetQuestion(bool warning = true)
{
    // Builds a new box for each call, so a second question can learn of an earlier answer only
    // from the stored key.
    return std::make_unique<MessageDialog>(nullptr, warning, QStringLiteral("Reset"), QStringLiteral("Reset?"),
                                           QLatin1String(kKey), QDialogButtonBox::Yes | QDialogButtonBox::No);
}

// Keeps the order of the button box and the mnemonic marks, so a Yes button reads "&Yes" here.
QStringList buttonTexts(const MessageDialog &box)
{
    QStringList texts;
    for (QAbstractButton *button : buttonBox(box)->buttons())
        texts.append(button->text());
    return texts;
}

// Renders the style's icon at 128 by 128. The tests compare it with the label's picture pixel by
// pixel, so the size has to match the one the dialog uses.
QImage iconImage(QStyle::StandardPixmap kind)
{
    return QApplication::style()->standardIcon(kind).pixmap(128, 128).toImage();
}
}

// Runs in a child process on a virtual screen (TestMessageDialog::screenshot starts it).
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    // Arguments: the folder for the picture.
    void tickedWarning()
    {
        // This class has no init() of its own, and a stored true would make exec() return 1
        // without showing anything to photograph.
        preferences()->clear();
        const QDir folder(screenCheckArguments().value(0));
        MessageDialog box(nullptr, true, QStringLiteral("Reset"),
                          QStringLiteral("All calculated positions of the area will be cleared. Continue?"),
                          QLatin1String(kKey), QDialogButtonBox::Yes | QDialogButtonBox::No);
        QImage shot;
        // The picture is taken while the box is still open. Events are processed between the click
        // and the grab so that the tick is painted, and reject() then ends exec() with 0.
        whenShown(&box, [&] {
            QTest::mouseClick(tick(box), Qt::LeftButton, Qt::NoModifier, QPoint(5, tick(box)->height() / 2));
            QCoreApplication::processEvents();
            shot = box.grab().toImage();
            box.reject();
        });
        QCOMPARE(box.exec(), 0);
        QVERIFY(shot.save(folder.filePath(QStringLiteral("message_dialog.png"))));

        // The warning picture, the message, the tick and two buttons, where the form puts them.
        const auto *picture = child<QLabel>(&box, "label_pixmap");
        const auto *message = child<QLabel>(&box, "label_message");
        const QCheckBox *checkbox = tick(box);
        // The style's warning sign is drawn in a strong colour.
        QVERIFY(pixelShare(shot, rectIn(picture, &box), [](const QColor &c) { return c.saturation() > 120; }) > 0.1);
        // The message must start right of the picture's last pixel column. A picture at x 10 with
        // width 128 ends at 137, so the message may start at 138 or later.
        QVERIFY(message->x() > picture->x() + picture->width() - 1);
        // The box is closed by now, so isVisible() would be false for its children. isHidden()
        // still tells whether the check box itself was hidden.
        QVERIFY(!checkbox->isHidden() && checkbox->isChecked());
        QVERIFY(checkbox->y() > message->y());
        QCOMPARE(buttonTexts(box), QStringList({"&Yes", "&No"}));

        QVERIFY(showsTicked(shot, checkbox, &box));
    }
};

class TestMessageDialog : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and before each data row, so all of them start
    // without stored answers.
    void init()
    {
        preferences()->clear();
    }

    void tickedYesSilencesTheQuestion()
    {
        // Created before the first box, so it counts the announcement made when the answer is
        // stored.
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        {
            // The inner scope destroys the first box before the second is built, leaving the
            // settings as the only link between them.
            const auto box = resetQuestion();
            QCOMPARE(answer(*box, QDialogButtonBox::Yes, true), 1);
        }
        QCOMPARE(preferences()->value(QLatin1String(kKey)), QVariant(true));
        QCOMPARE(announcements.count(), 1);
        QCOMPARE(announcements.first(), QVariantList({QLatin1String(kKey), true}));

        // Starts after the first box has gone, so an empty list speaks for the second question
        // alone.
        ModalWatch watch;
        const auto again = resetQuestion();
        QCOMPARE(again->exec(), 1);
        QCOMPARE(watch.opened(), QStringList());
        QVERIFY(!again->isVisible());
    }

    void tickedNoRemembersNothing()
    {
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        const auto box = resetQuestion();
        // A tick by itself stores nothing; the answer has to be an accepting one too.
        QCOMPARE(answer(*box, QDialogButtonBox::No, true), 0);
        QVERIFY(!preferences()->contains(QLatin1String(kKey)));
        QCOMPARE(announcements.count(), 0);
    }

    // An unticked accepting answer forgets an earlier choice; a stored false still asks.
    void untickedYesForgetsTheKey()
    {
        // Stored before the spy exists, so the count below covers only what the box does.
        // Forgetting the key is expected to go unannounced.
        preferences()->insert(QLatin1String(kKey), false);
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        const auto box = resetQuestion(false);
        QCOMPARE(answer(*box, QDialogButtonBox::Yes, false), 1);
        QVERIFY(!preferences()->contains(QLatin1String(kKey)));
        QCOMPARE(announcements.count(), 0);
    }

    // The second column is what exec() must return. The split does not follow the accepted()
    // signal of QDialogButtonBox, which covers only the accept and yes roles: Reset and Restore
    // Defaults count as accepting here, while Discard, Apply and Help count as rejecting.
    void standardButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("result");
        const QList<QPair<const char *, QDialogButtonBox::StandardButton>> accepting = {
            {"Ok", QDialogButtonBox::Ok},
            {"Open", QDialogButtonBox::Open},
            {"Save", QDialogButtonBox::Save},
            {"Save All", QDialogButtonBox::SaveAll},
            {"Retry", QDialogButtonBox::Retry},
            {"Ignore", QDialogButtonBox::Ignore},
            {"Yes", QDialogButtonBox::Yes},
            {"Yes to All", QDialogButtonBox::YesToAll},
            {"Reset", QDialogButtonBox::Reset},
            {"Restore Defaults", QDialogButtonBox::RestoreDefaults},
        };
        const QList<QPair<const char *, QDialogButtonBox::StandardButton>> rejecting = {
            {"Cancel", QDialogButtonBox::Cancel},
            {"Close", QDialogButtonBox::Close},
            {"Abort", QDialogButtonBox::Abort},
            {"No", QDialogButtonBox::No},
            {"No to All", QDialogButtonBox::NoToAll},
            {"Discard", QDialogButtonBox::Discard},
            {"Apply", QDialogButtonBox::Apply},
            {"Help", QDialogButtonBox::Help},
        };
        for (const auto &row : accepting)
            QTest::newRow(row.first) << int(row.second) << 1;
        for (const auto &row : rejecting)
            QTest::newRow(row.first) << int(row.second) << 0;
    }

    // With the tick: only an accepting button remembers the answer.
    void standardButtons()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        // The button under test is the only one in the box. The Save row therefore expects 1 and a
        // stored key, the Help row 0 and no key.
        MessageDialog box(nullptr, true, QStringLiteral("Question"), QStringLiteral("Go on?"),
                          QStringLiteral("do_not_show_calc"), button);
        QCOMPARE(answer(box, QDialogButtonBox::StandardButton(button), true), result);
        QCOMPARE(preferences()->contains(QStringLiteral("do_not_show_calc")), result == 1);
    }

    // Asked through the prompt service, the question is answered there without the form: the
    // answer decides as the same button pressed in the form, nothing is remembered, and no
    // answer (the program told to end while it asked) decides nothing.
    void answeredByThePromptService_data()
    {
        // Adds the two columns as well as the rows, so it has to run before the extra row is
        // added.
        standardButtons_data();
        QTest::newRow("no answer") << int(QDialogButtonBox::NoButton) << 0;
    }

    void answeredByThePromptService()
    {
        QFETCH(int, button);
        QFETCH(int, result);
        // NoButton is an answer and not something a box can show, so that row offers Yes and No.
        // The other rows offer just the button they answer with.
        const int buttons =
            button == QDialogButtonBox::NoButton ? int(QDialogButtonBox::Yes | QDialogButtonBox::No) : button;
        MessageDialog box(nullptr, false, QStringLiteral("Question"), QStringLiteral("Go on?"),
                          QStringLiteral("do_not_show_calc"), buttons);
        ScriptedPrompts prompts;
        // The cast works because QMessageBox and QDialogButtonBox give their standard buttons the
        // same values. The answer must be in place before exec() asks for it.
        prompts.answerMessage(QMessageBox::StandardButton(button));
        ModalWatch watch;
        QCOMPARE(box.exec(), result);
        QCOMPARE(watch.opened(), QStringList());
        QVERIFY(!prompts.calls().isEmpty());
        const ScriptedPrompts::Call &call = prompts.calls().first();
        QCOMPARE(call.title, QStringLiteral("Question"));
        QCOMPARE(call.text, QStringLiteral("Go on?"));
        QCOMPARE(call.icon, QMessageBox::Information);
        QCOMPARE(int(call.buttons), buttons);
        QVERIFY(!preferences()->contains(QStringLiteral("do_not_show_calc")));

        // A silenced question is not asked at all.
        preferences()->insert(QStringLiteral("do_not_show_calc"), true);
        // Dropping the earlier call makes the empty list below speak for the second exec() only.
        // The box was built before the key was stored, so the key must be read when exec() runs;
        // even the No row now gets 1.
        prompts.clearCalls();
        QCOMPARE(box.exec(), 1);
        QVERIFY(prompts.calls().isEmpty());
    }

    void withoutAKeyThereIsNoTick()
    {
        QSignalSpy announcements(preferences(), &VornSetting::SettingChanged);
        MessageDialog box(nullptr, false, QStringLiteral("Note"), QStringLiteral("Done."), QString(),
                          QDialogButtonBox::Ok);
        // Starts as true, so the check fails if the callback never runs.
        bool tickShown = true;
        whenShown(&box, [&] {
            tickShown = tick(box)->isVisible();
            QTest::mouseClick(buttonBox(box)->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QCOMPARE(box.exec(), 1);
        QVERIFY(!tickShown);
        QVERIFY(preferences()->isEmpty());
        QCOMPARE(announcements.count(), 0);
    }

    void warningFormOffersOnlyCancel()
    {
        MessageDialog box(nullptr, QStringLiteral("WIN localization"),
                          QStringLiteral("Please select an area to open WIN localization!"));
        QCOMPARE(box.windowTitle(), QStringLiteral("WIN localization"));
        QCOMPARE(child<QLabel>(&box, "label_message")->text(),
                 QStringLiteral("Please select an area to open WIN localization!"));
        QCOMPARE(buttonBox(box)->standardButtons(), QDialogButtonBox::StandardButtons(QDialogButtonBox::Cancel));
        QCOMPARE(child<QLabel>(&box, "label_pixmap")->pixmap(Qt::ReturnByValue).toImage(), iconImage(QStyle::SP_MessageBoxWarning));
        QVERIFY(!(box.windowFlags() & Qt::WindowContextHelpButtonHint));

        bool tickShown = true;
        // Closing the window without pressing a button must count as a rejection, hence the 0.
        whenShown(&box, [&] {
            tickShown = tick(box)->isVisible();
            box.close();
        });
        QCOMPARE(box.exec(), 0);
        QVERIFY(!tickShown);
    }

    void formDefaults()
    {
        MessageDialog box(nullptr);
        QCOMPARE(box.windowTitle(), QStringLiteral("Error"));
        QCOMPARE(box.objectName(), QStringLiteral("MessageDialog"));
        QVERIFY(child<QLabel>(&box, "label_message")->text().isEmpty());
        QVERIFY(child<QLabel>(&box, "label_message")->wordWrap());
        QCOMPARE(buttonBox(box)->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(tick(box)->text(), QStringLiteral("Do not show this message again"));
        // This box is never shown, so isVisible() would be false whatever the key; isHidden()
        // reports the check box's own state.
        QVERIFY(!tick(box)->isHidden());
        QVERIFY(!(box.windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(!child<QLabel>(&box, "label_pixmap")->pixmap(Qt::ReturnByValue).isNull());

        box.setWarning(false);
        QCOMPARE(child<QLabel>(&box, "label_pixmap")->pixmap(Qt::ReturnByValue).toImage(),
                 iconImage(QStyle::SP_MessageBoxInformation));
        // The key can change after construction, and the check box has to follow it both ways.
        box.setKey(QString());
        QVERIFY(tick(box)->isHidden());
        box.setKey(QLatin1String(kKey));
        QVERIFY(!tick(box)->isHidden());
    }

    void screenshot()
    {
        const QString folder = shotsFolder();
        bool skipped = false;
        // The returned text is empty on success. Otherwise it holds the reason, and the flag tells
        // a skipped check from a failed one.
        const QString failure = runScreenCheck(QSize(1280, 800), QStringLiteral("tickedWarning"), folder, &skipped);
        if (skipped)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Loads the file again, so a picture that is absent or unreadable fails here in the
        // parent.
        QVERIFY(!QImage(QDir(folder).filePath(QStringLiteral("message_dialog.png"))).isNull());
    }
};

namespace {
// Entry point for the child process; the arguments name the check to run and its folder.
int runChecks(const QString &arguments)
{
    ScreenChecks checks;
    return runScreenChecks(checks, arguments);
}
}

MORVANDE_TEST_MAIN_WITH_CHILD(TestMessageDialog, runChecks)
#include "tst_messagedialog.moc"
