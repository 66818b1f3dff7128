#pragma once

// A circle on a floor plan: centre and radius in millimetres.
struct Circle
{
    int x = 0;
    int y = 0;
    int radius = 0;
};
