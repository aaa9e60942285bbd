#pragma once

#include <QPalette>
#include <QPixmap>
#include <QVector>

// The seven 16 x 16 pictures of the queue tree's states, drawn by us: 0 none, 1 box with a green
// check mark, 2 empty box, 3 box with a red cross, 4 box filled yellow, 5 yellow folder, 6 blue
// letter S. The box takes the palette's text and base colours, so it shows on a dark theme too;
// the marks keep their own colours, which are what they mean.
QVector<QPixmap> immaginiStato(const QPalette& palette, qreal rapportoPixel = 1.0);
