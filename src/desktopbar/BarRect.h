#pragma once

#include <QtGlobal>

// A screen rectangle as the docking geometry counts it: right and bottom are one past the last
// pixel, so width = right - left. QRect's inclusive right() would put every bar one pixel off.
struct BarRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool vuoto() const { return right <= left || bottom <= top; }
    bool contiene(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Keeps the size, puts the top-left corner at (x, y).
    void spostaA(int x, int y)
    {
        right += x - left;
        bottom += y - top;
        left = x;
        top = y;
    }
    BarRect allargato(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    friend bool operator==(const BarRect&, const BarRect&) = default;
};
