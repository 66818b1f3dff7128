#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QCheckBox;
class QObject;
class QWidget;

// Checks of what a window draws on a real screen. The test program runs itself on a virtual
// screen (XvfbScreen) with the name of one check of a QtTest object and its arguments; the
// child's main hands them here:
//
//     int runChecks(const QString &arguments) { ScreenChecks checks; return runScreenChecks(checks, arguments); }
//     MORVANDE_TEST_MAIN_WITH_CHILD(TestViewOptions, runChecks)
//
// and the parent test starts the child with runScreenCheck(QSize(1920, 1080), "viewPage").

// Runs the check named by the first word of arguments; the other words are its arguments.
int runScreenChecks(QObject &checks, const QString &arguments);
// The arguments of the check that runs, after its name.
QStringList screenCheckArguments();

// Where the pictures go: MORVANDE_SHOTS_DIR when set (for a person to look at them), else a
// throw-away folder.
QString shotsFolder();
// Runs the check on a virtual screen of that size with the pictures' folder as its argument,
// with a window manager framing the windows when asked. Returns an empty text when the check
// passed, else why not; skipped sets skipped instead when no virtual screen (or no window
// manager) can be had.
QString runScreenCheck(const QSize &size, const QString &check, const QString &folder, bool *skipped,
                       bool windowManager = false);

// Share of the pixels of the rectangle for which the test holds.
template <class Test>
double pixelShare(const QImage &image, const QRect &rect, Test test)
{
    int hits = 0;
    int all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            ++all;
            if (test(QColor(image.pixel(x, y))))
                ++hits;
        }
    }
    return all ? double(hits) / all : 0;
}

// A shown window with the frame and title bar a window manager gave it, as the platform
// reports them. QWidget::frameGeometry may lag: a window framed where it asked to be, its
// inside unmoved, gets no move, and the widget learns of its frame only at its next move.
QRect framedGeometry(const QWidget *window);
// The widget's rectangle in the coordinates of one of its ancestors (the grabbed window).
QRect rectIn(const QWidget *widget, const QWidget *ancestor);
// The inside of a check box's indicator square, where its tick is drawn, in the ancestor's
// coordinates.
QRect checkBoxIndicatorIn(const QCheckBox *box, const QWidget *ancestor);
// Whether the picture shows the box ticked: its tick darkens the indicator.
bool showsTicked(const QImage &picture, const QCheckBox *box, const QWidget *ancestor);
