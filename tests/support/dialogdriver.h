#pragma once

#include <functional>

class QWidget;

// Runs the action once the window is on screen and active, from inside its exec(), as a
// person at it would. The action must close the window (or leave it to a later action).
void whenShown(QWidget *window, std::function<void()> action);
