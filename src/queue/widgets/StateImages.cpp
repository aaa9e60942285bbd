/*
 * Paints the state icons in code and returns them in a list whose position is the state number.
 * Each picture starts as a transparent pixmap sized for the pixel ratio and gets its own painter;
 * the box states share one helper that takes its outline from the palette. Nothing is kept between
 * calls, so a new palette or pixel ratio needs a new call.
 */
#include "queue/widgets/StateImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kLato = 16;

QPixmap vuota(qreal rapporto)
{
    // At a ratio of 1.5 this allocates 24 x 24 device pixels, while drawing still uses 0 to 16
    // coordinates.
    QPixmap p(QSize(kLato, kLato) * rapporto);
    p.setDevicePixelRatio(rapporto);
    // A new pixmap's contents are undefined until filled.
    p.fill(Qt::transparent);
    return p;
}

void scatola(QPainter& g, const QPalette& pal, const QColor& riempimento)
{
    g.setPen(QPen(pal.color(QPalette::Text), 1));
    g.setBrush(riempimento);
    // Half coordinates centre the 1-wide pen on whole pixels: the left edge covers 2 to 3.
    g.drawRect(QRectF(2.5, 2.5, 11, 11));
}

} // namespace

QVector<QPixmap> immaginiStato(const QPalette& pal, qreal rapporto)
{
    QVector<QPixmap> out;
    out.append(vuota(rapporto)); // 0: never shown

    for (int i = 1; i <= 6; ++i) {
        QPixmap p = vuota(rapporto);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        switch (i) {
        case 1: {
            scatola(g, pal, pal.color(QPalette::Base));
            QPainterPath v;
            v.moveTo(4.5, 8.5);
            v.lineTo(7, 11.5);
            v.lineTo(12, 4.5);
            g.setPen(QPen(QColor(0, 160, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The box left its fill brush set, and drawPath would fill the open check mark with
            // it.
            g.setBrush(Qt::NoBrush);
            g.drawPath(v);
            break;
        }
        case 2:
            scatola(g, pal, pal.color(QPalette::Base));
            break;
        case 3:
            scatola(g, pal, pal.color(QPalette::Base));
            g.setPen(QPen(QColor(220, 0, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(QPointF(5, 5), QPointF(11, 11));
            g.drawLine(QPointF(11, 5), QPointF(5, 11));
            break;
        case 4:
            scatola(g, pal, QColor(255, 214, 0));
            break;
        case 5: {
            // A folder: the tab, then the body.
            g.setPen(QPen(QColor(150, 110, 0), 1));
            g.setBrush(QColor(240, 190, 40));
            QPainterPath cartella;
            cartella.moveTo(1.5, 4.5);
            cartella.lineTo(6, 4.5);
            cartella.lineTo(7.5, 6);
            cartella.lineTo(14.5, 6);
            cartella.lineTo(14.5, 13.5);
            cartella.lineTo(1.5, 13.5);
            cartella.closeSubpath();
            g.drawPath(cartella);
            g.setBrush(QColor(255, 215, 90));
            g.drawRect(QRectF(1.5, 7.5, 13, 6));
            break;
        }
        case 6: {
            QFont f = g.font();
            f.setBold(true);
            f.setPixelSize(15);
            g.setFont(f);
            g.setPen(QColor(20, 70, 220));
            g.drawText(QRectF(0, 0, kLato, kLato), Qt::AlignCenter, QStringLiteral("S"));
            break;
        }
        }
        // The painter must release the pixmap before it is copied into the list.
        g.end();
        out.append(p);
    }
    return out;
}
