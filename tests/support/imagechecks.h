#pragma once

class QImage;

// True when every pixel of the image is fully transparent: nothing was painted on it.
bool isBlank(const QImage &image);
