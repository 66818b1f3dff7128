#pragma once

class QImage;
class QString;
class QWidget;

// True when every pixel of the image is fully transparent: nothing was painted on it.
bool isBlank(const QImage &image);

// What the screen shows of a shown window, as the window's system holds it.
QImage shownImage(const QWidget &window);

// Where two images differ by more than tolerance in a channel of a pixel: how many pixels, by
// how much at most, within which rectangle, or that their sizes differ; empty when they do not.
QString imageDifference(const QImage &a, const QImage &b, int tolerance = 0);
