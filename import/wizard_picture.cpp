/*
 * Paints the wizard's picture in code, from back to front: the sky, three envelopes, then the card
 * with its lines and the sign. Positions are fractions of the requested size, so the picture
 * scales with it, while pen widths, corner radius and line margins stay fixed.
 */
#include "import/wizard_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kestrom::import {

namespace {

void PaintEnvelope(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(40, 60, 90), 1.2));
    p.setBrush(QColor(250, 250, 240));
    p.drawRect(r);
    // The flap is an open V from the two top corners down to 60 percent of the height.
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.6);
    flap.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

}  // namespace

QPixmap WizardPicture(QSize size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(24, 70, 120));
    sky.setColorAt(1, QColor(120, 170, 210));
    // A new pixmap has undefined contents, so this fill has to cover all of it.
    p.fillRect(pixmap.rect(), sky);

    // Envelopes coming down at different heights.
    const double ew = w * 0.34;
    const double eh = ew * 0.62;
    PaintEnvelope(p, QRectF(w * 0.10, h * 0.08, ew, eh));
    PaintEnvelope(p, QRectF(w * 0.55, h * 0.18, ew, eh));
    PaintEnvelope(p, QRectF(w * 0.30, h * 0.32, ew, eh));

    // The list that receives them: a card with ruled lines.
    const QRectF card(w * 0.14, h * 0.56, w * 0.72, h * 0.36);
    p.setPen(QPen(QColor(30, 40, 60), 1.5));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(card, 4, 4);
    p.setPen(QPen(QColor(70, 110, 170), 1));
    // Five lines make six equal gaps: on a card 60 high they lie 10 to 50 below its top, none on
    // the border.
    for (int i = 1; i <= 5; ++i) {
        const double y = card.top() + card.height() * i / 6.0;
        p.drawLine(QPointF(card.left() + 8, y), QPointF(card.right() - 8, y));
    }
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(card.height() * 0.45));
    p.setFont(font);
    p.setPen(QColor(200, 80, 30));
    p.drawText(card, Qt::AlignCenter, QStringLiteral("@"));
    return pixmap;
}

}  // namespace kestrom::import
