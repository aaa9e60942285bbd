#pragma once

#include "desktopbar/BarRect.h"

#include <QtGlobal>

#include <array>

// The sides a bar can be on; 0 to 3 are the edges as the desktop numbers them.
namespace lato {
inline constexpr int Flottante = -2;
inline constexpr int Nessuno = -1;
inline constexpr int Sinistra = 0;
inline constexpr int Alto = 1;
inline constexpr int Destra = 2;
inline constexpr int Basso = 3;
inline bool agganciato(int s)
{
    return s >= Sinistra && s <= Basso;
}
} // namespace lato

// What a bar may do, set once by the bar that derives from the base.
namespace opzioniBarra {
inline constexpr int LatiVerticali = 0x01;   // left or right
inline constexpr int LatiOrizzontali = 0x02; // top or bottom
inline constexpr int Flottante = 0x04;
inline constexpr int SegueAutoHide = 0x10;   // follows the taskbar's auto-hide
inline constexpr int SeguePrimoPiano = 0x20; // follows the taskbar's always-on-top
} // namespace opzioniBarra

// The taskbar state bits as the desktop reports them.
namespace taskbarState {
inline constexpr int AutoHide = 1;
inline constexpr int PrimoPiano = 2;
} // namespace taskbarState

// The bar's state record. It is handed over as a whole and its first field says how much of it the
// giver filled in; a shorter record leaves the rest as it was.
struct StatoBarra
{
    static constexpr qint32 kDimensione = 48;

    qint32 size = kDimensione;
    qint32 side = lato::Basso;
    qint32 autoHide = 0;
    qint32 alwaysOnTop = 0;
    std::array<qint32, 4> dockedSizes{0, 0, 0, 0}; // width for left/right, height for top/bottom
    BarRect floatRect;

    friend bool operator==(const StatoBarra&, const StatoBarra&) = default;
};
