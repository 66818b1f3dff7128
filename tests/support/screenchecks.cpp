/*
 * Runs one QtTest check in a child process on a virtual screen, and measures windows and pictures
 * for such checks. The parent's runScreenCheck() joins check name and folder with a space; the
 * child's runScreenChecks() splits them again and stores the words after the name before the check
 * starts, for screenCheckArguments() to read. Neither part may therefore contain a space.
 */
#include "support/screenchecks.h"

#include "support/testenvironment.h"
#include "support/xvfbscreen.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>
#include <QtTest>

namespace {
QStringList g_arguments;
}

int runScreenChecks(QObject &checks, const QString &arguments)
{
    const QStringList words = arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 2;
    g_arguments = words.mid(1);
    // qExec() expects the program's path first, then the test function to run.
    return QTest::qExec(&checks, QStringList{QCoreApplication::applicationFilePath(), words.first()});
}

QStringList screenCheckArguments()
{
    return g_arguments;
}

QString shotsFolder()
{
    const QString folder = qEnvironmentVariable("MORVANDE_SHOTS_DIR");
    return folder.isEmpty() ? TestEnvironment::makeTempDir(QStringLiteral("shots")) : folder;
}

QString runScreenCheck(const QSize &size, const QString &check, const QString &folder, bool *skipped,
                       bool windowManager)
{
    XvfbScreen screen(size);
    // The window manager is tried only once the screen runs.
    if (!screen.isRunning() || (windowManager && !screen.startWindowManager())) {
        *skipped = true;
        return screen.error();
    }
    *skipped = false;
    const XvfbScreen::Run run = screen.runChild(check + QLatin1Char(' ') + folder);
    return run.exitCode == 0 ? QString() : run.output;
}

QRect framedGeometry(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    // A widget without a native window has no handle, so its own geometry has to do.
    return handle ? handle->frameGeometry() : window->frameGeometry();
}

QRect rectIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

QRect checkBoxIndicatorIn(const QCheckBox *box, const QWidget *ancestor)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // Trimming 2 pixels per side keeps the square's border out: 13 by 13 becomes 9 by 9.
    return indicator.translated(box->mapTo(ancestor, QPoint(0, 0))).adjusted(2, 2, -2, -2);
}

bool showsTicked(const QImage &picture, const QCheckBox *box, const QWidget *ancestor)
{
    const auto dark = [](const QColor &colour) { return colour.lightness() < 90; };
    // Of 81 pixels, 7 dark ones (0.086) count as a tick and 6 (0.074) don't.
    return pixelShare(picture, checkBoxIndicatorIn(box, ancestor), dark) > 0.08;
}
