/*
 * Checks on a real X server that dialogs and menus get colormaps of their own, show up in root
 * window captures, and free those colormaps when they go. The outer test class starts a virtual
 * screen per data row and runs one ScreenChecks slot there in a child process, whose exit code
 * decides the result. Each slot constructs WindowColormaps before its widgets, so it is in place
 * when their windows are created and outlives those on the stack. The helpers query the server
 * over Qt's own connection and decode xwd dumps.
 */
#include "app/windowcolormaps.h"
#include "support/testenvironment.h"
#include "support/xvfbscreen.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <QtTest>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
// Qt owns this connection, so callers must not disconnect it. It exists only under the xcb
// platform plugin.
xcb_connection_t *qtConnection()
{
    return static_cast<xcb_connection_t *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("connection"));
}

// winId() creates the native window if there is none yet, so this also works for widgets that were
// never shown. Gives XCB_NONE when the server sends no attributes.
xcb_colormap_t colormapOf(QWidget *window)
{
    xcb_connection_t *connection = qtConnection();
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(window->winId())), nullptr);
    const xcb_colormap_t colormap = attributes ? attributes->colormap : XCB_NONE;
    std::free(attributes);
    return colormap;
}

bool colormapExists(xcb_colormap_t colormap)
{
    xcb_connection_t *connection = qtConnection();
    xcb_generic_error_t *error = nullptr;
    // Asking for zero colours still makes the server look up the colormap id, so an error reply
    // reveals a freed one. Reply and error are both heap blocks the caller must free.
    std::free(xcb_query_colors_reply(connection, xcb_query_colors(connection, colormap, 0, nullptr), &error));
    const bool exists = !error;
    std::free(error);
    return exists;
}

// Scales one masked colour field to 0..255. With mask 0xF800 the shift is 11 and the largest value
// 31, so a field of 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255.
int channel(quint32 pixel, quint32 mask)
{
    if (!mask)
        return 0;
    const int shift = qCountTrailingZeroBits(mask);
    return int(((pixel & mask) >> shift) * 255 / (mask >> shift));
}

// An XWD dump of a true-colour screen as a picture (null for anything else).
QImage fromXwd(const QByteArray &data)
{
    // The fixed part of an XWD header is 25 four-byte fields, so every index read below lies
    // inside it.
    if (data.size() < 100)
        return {};
    const auto card = [&data](int index) { return qFromBigEndian<quint32>(data.constData() + 4 * index); };
    const quint32 headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7);
    const quint32 bytesPerPixel = card(11) / 8, bytesPerLine = card(12), colours = card(19);
    const quint32 redMask = card(14), greenMask = card(15), blueMask = card(16);
    // Pixels follow the header and a table of 12-byte colour entries: a 104-byte header with 256
    // entries puts them at 104 + 3072 = 3176. The sum is 64-bit so that large header values cannot
    // wrap it.
    const qint64 offset = qint64(headerSize) + 12 * qint64(colours);
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || data.size() < offset + qint64(bytesPerLine) * height)
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const uchar *>(data.constData() + offset + qint64(bytesPerLine) * y);
        auto *target = reinterpret_cast<QRgb *>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            quint32 pixel = 0;
            for (quint32 i = 0; i < bytesPerPixel; ++i) {
                const quint32 byte = line[bytesPerPixel * x + i];
                // Byte order 0 means least significant byte first: bytes 11 22 33 (hex) give
                // 0x332211, and 0x112233 in the other order.
                pixel |= byteOrder == 0 ? byte << (8 * i) : byte << (8 * (bytesPerPixel - 1 - i));
            }
            target[x] = qRgb(channel(pixel, redMask), channel(pixel, greenMask), channel(pixel, blueMask));
        }
    }
    return image;
}

// The whole screen as screenshot scripts take it.
QImage captureScreen()
{
    QProcess xwd;
    xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
    // Also fails when xwd cannot be started. The null image then makes captureShows() false, so a
    // retrying caller simply tries again.
    if (!xwd.waitForFinished(10000) || xwd.exitCode() != 0)
        return {};
    return fromXwd(xwd.readAllStandardOutput());
}

// The capture holds the window as the window draws itself.
bool captureShows(const QImage &screen, QWidget *window)
{
    // Cuts the window's rectangle out of the capture. The grab is converted because QImage
    // equality also compares formats, and fromXwd() produces RGB32.
    const QRect area(window->mapToGlobal(QPoint()), window->size());
    return !screen.isNull()
           && screen.copy(area) == window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void fill(QWidget *window, const QColor &colour)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

// Run in a child process on a virtual screen without a window manager.
class ScreenChecks : public QObject
{
    Q_OBJECT
private slots:
    void dialogAndMenuShowInCapture()
    {
        WindowColormaps colormaps;
        QVERIFY(colormaps.isActive());
        QWidget main;
        fill(&main, Qt::darkGreen);
        main.setGeometry(0, 0, 800, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Both lie wholly inside the main window, apart from each other: the case in which
        // captures used to show them black.
        QDialog dialog(&main);
        fill(&dialog, Qt::blue);
        dialog.setGeometry(240, 160, 300, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QMenu menu(&dialog);
        menu.addAction(QStringLiteral("Open selected project"));
        menu.addAction(QStringLiteral("Clear recent list"));
        menu.popup(QPoint(560, 420));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));

        QImage screen;
        // Painting reaches the screen asynchronously, so each retry takes a fresh capture through
        // the comma expression. Dialog and menu are judged on the same picture.
        QTRY_VERIFY((screen = captureScreen(), captureShows(screen, &dialog) && captureShows(screen, &menu)));
        // This point is inside the main window but left of both the dialog (from x = 240) and the
        // menu (from x = 560), so it must show the main window's fill.
        QCOMPARE(QColor(screen.pixel(100, 500)), QColor(Qt::darkGreen));
    }

    void colormapGoesWithItsWindow()
    {
        WindowColormaps colormaps;
        QWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // On the heap so the test can destroy it while its parent lives on. If a check fails
        // first, the parent deletes it.
        auto *dialog = new QDialog(&main);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Read before the deletion, as the window cannot be queried afterwards. It must differ
        // from the main window's colormap, or the later check would concern a shared one.
        const xcb_colormap_t colormap = colormapOf(dialog);
        QVERIFY(colormap != colormapOf(&main));
        QVERIFY(colormapExists(colormap));
        delete dialog;
        QVERIFY(!colormapExists(colormap));
        QVERIFY(colormapExists(colormapOf(&main)));
    }

    void windowManagerLeavesColormapsAlone()
    {
        // Holding the root's substructure redirection is what makes a client the window manager.
        xcb_connection_t *manager = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(manager));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(manager)).data->root;
        const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        // The checked request waits for the server's verdict, so the redirection is in force
        // before WindowColormaps is constructed. The server grants it to one client at a time and
        // reports an error if another holds it.
        xcb_generic_error_t *error =
            xcb_request_check(manager, xcb_change_window_attributes_checked(manager, root, XCB_CW_EVENT_MASK, &mask));
        std::free(error);
        QVERIFY(!error);

        WindowColormaps colormaps;
        QVERIFY(!colormaps.isActive());
        QWidget main;
        QDialog dialog(&main);
        // Neither window is shown: their map requests would be redirected to this manager
        // connection, which never acts on them. Reading the colormaps needs only created windows.
        QCOMPARE(colormapOf(&dialog), colormapOf(&main));
        xcb_disconnect(manager);
    }
};

// Child process entry point. The first list item takes the place of the program name, and the
// second makes qExec() run just that slot. The result is the number of failures, so zero means
// success.
int runScreenCheck(const QString &check)
{
    ScreenChecks checks;
    return QTest::qExec(&checks, QStringList{QCoreApplication::applicationFilePath(), check});
}
}

class TestWindowColormaps : public QObject
{
    Q_OBJECT
private slots:
    void nothingWithoutX()
    {
        QVERIFY(!WindowColormaps().isActive());
    }

    void onVirtualScreen_data()
    {
        QTest::addColumn<QString>("check");
        // The second value must match a ScreenChecks slot name exactly, since the child selects
        // the slot by it.
        QTest::newRow("dialog and menu in a capture") << "dialogAndMenuShowInCapture";
        QTest::newRow("colormap freed with its window") << "colormapGoesWithItsWindow";
        QTest::newRow("window manager running") << "windowManagerLeavesColormapsAlone";
    }

    void onVirtualScreen()
    {
        QFETCH(QString, check);
        // Only the capture check needs xwd; the other two still run without it.
        if (check == QLatin1String("dialogAndMenuShowInCapture")
            && QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty())
            QSKIP("xwd is not installed");
        XvfbScreen screen(QSize(1024, 768));
        if (!screen.isRunning())
            QSKIP(qPrintable(screen.error()));
        const XvfbScreen::Run run = screen.runChild(check);
        // The child's output becomes the failure message, otherwise its failed comparison would
        // not be visible here.
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    }
};

MORVANDE_TEST_MAIN_WITH_CHILD(TestWindowColormaps, runScreenCheck)

#include "tst_windowcolormaps.moc"
