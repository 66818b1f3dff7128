#pragma once

#include <QObject>

class QWidget;

// What a closed popup (a menu, a combo box's list) covered is shown again at once, before the
// program goes on: the window system leaves the popup's picture on the windows under it until
// the program answers their exposure, and an entry chosen from a menu (an import, a reload of
// thousands of markers) may hold the program for seconds before it answers. What the windows
// hold painted is shown there again, as an answer to the exposure would show it: nothing is
// painted anew that did not change.
class PopupTrail : public QObject
{
    Q_OBJECT
public:
    // From now on, for every popup of the application. main installs it once.
    static void repaintUnderClosedPopups();
    // Shows again, now, the parts of the application's other shown windows that the popup
    // covered.
    static void repaintUnder(const QWidget *popup);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
