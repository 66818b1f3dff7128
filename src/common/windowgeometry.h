#pragma once

class QWidget;

// A window's size and place kept in the settings store under the group named by the
// window's object name, key "geometry".
class WindowGeometry
{
public:
    static void restore(QWidget *window);
    static void save(const QWidget *window);
};
