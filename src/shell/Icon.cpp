/*
 * Paints a square picture centred on a black pixmap: the grid cells first, then the feather, so
 * that it lies across them.
 */
#include "shell/Icon.h"

#include <QPainter>
#include <QPainterPath>

QPixmap programPicture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter dimension decides, so the picture stays square: 16 x 16 gives a side of 14.4, a
    // margin of 0.8 and a pitch of 3.6.
    const double side = qMin(width, height) * 0.9;
    const QRectF grid((width - side) / 2, (height - side) / 2, side, side);
    const double pitch = side / 4;
    // A 4 x 4 corner of the grid: the legends green, the cells red.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (r == 0 && c == 0) {
                continue;
            }
            // One pixel less than the pitch, so the black ground shows between cells.
            const QRectF cell(grid.left() + c * pitch, grid.top() + r * pitch, pitch - 1,
                              pitch - 1);
            p.fillRect(cell, (r == 0 || c == 0) ? QColor(0, 160, 0) : QColor(170, 0, 0));
        }
    }
    // The quill: a feather from the lower left to the upper right.
    QPainterPath feather;
    feather.moveTo(grid.left() + side * 0.12, grid.bottom() - side * 0.08);
    feather.cubicTo(grid.left() + side * 0.45, grid.bottom() - side * 0.35,
                    grid.left() + side * 0.75, grid.top() + side * 0.15, grid.right() - side * 0.02,
                    grid.top() + side * 0.02);
    // The second curve ends where the first began, which closes the outline.
    feather.cubicTo(grid.left() + side * 0.55, grid.top() + side * 0.25, grid.left() + side * 0.30,
                    grid.bottom() - side * 0.45, grid.left() + side * 0.12,
                    grid.bottom() - side * 0.08);
    // At a side of 14.4 the quotient is 0.3, so the minimum of one pixel applies.
    p.setPen(QPen(QColor(40, 40, 40), qMax(1.0, side / 48)));
    p.setBrush(QColor(245, 240, 225));
    p.drawPath(feather);
    return pixmap;
}
