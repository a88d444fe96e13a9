/*
 * Paints the application's toolbar, tree, splash, About, Save As and drag pictures with QPainter.
 * The painters draw on small fixed grids, such as 24 x 24 for the toolbar and 16 x 16 for the
 * tree, and build on shared parts like the sheet, the envelope and the book. Paint gives them a
 * transparent image at the wanted pixel ratio, so the same coordinates serve each ratio. The
 * functions at the end choose a painter and return its result as a pixmap or icon. Pen and brush
 * carry over between calls, so a painter sets what it needs before drawing.
 */
#include "shell/artwork.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>

namespace kestrom::shell {
namespace {

// The palette is shared, so a change here reaches each picture that uses the colour. Where a fill
// has an outline in its own hue, that is the Dark colour of the same name.
constexpr QColor kInk(0x3a, 0x48, 0x59);
constexpr QColor kPaper(0xff, 0xff, 0xff);
constexpr QColor kPaperShade(0xdc, 0xe3, 0xeb);
constexpr QColor kRule(0x98, 0xa7, 0xb8);
constexpr QColor kSteel(0xc9, 0xd2, 0xdc);
constexpr QColor kBlue(0x2f, 0x7c, 0xd3);
constexpr QColor kBlueDark(0x1d, 0x55, 0x9a);
constexpr QColor kBlueLight(0xb8, 0xd6, 0xf4);
constexpr QColor kGreen(0x34, 0xa8, 0x53);
constexpr QColor kGreenDark(0x1f, 0x73, 0x36);
constexpr QColor kAmber(0xf0, 0xb0, 0x36);
constexpr QColor kAmberDark(0xa8, 0x72, 0x10);
constexpr QColor kAmberLight(0xfb, 0xd6, 0x7c);
constexpr QColor kRed(0xd8, 0x3c, 0x32);
constexpr QColor kRedDark(0x95, 0x22, 0x1c);
constexpr QColor kBook(0xc2, 0x4e, 0x3a);
constexpr QColor kBookDark(0x83, 0x2c, 0x20);
constexpr QColor kRust(0xd9, 0x6a, 0x26);
constexpr QColor kRustDark(0x9a, 0x42, 0x10);

using Painting = std::function<void(QPainter&)>;

// The ratio is that of the primary screen, whichever screen the picture ends up on.
qreal ScreenRatio() {
    // Painting needs a QGuiApplication; a bare QCoreApplication has no screens.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

// The size is in device-independent units: 24 x 24 at a ratio of 1.5 gives an image of 36 x 36
// pixels, while the painting still draws on 24 x 24.
QImage Paint(QSize size, qreal ratio, const Painting& painting) {
    // Rounded, so the device-independent size rounds back to `size`.
    QImage image(qRound(size.width() * ratio), qRound(size.height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, because the painter takes its scale from the image at that
    // point.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so whatever the painting leaves untouched must be
    // cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // An empty painting gives a fully transparent image; calling an empty std::function would
    // throw.
    if (painting) painting(p);
    p.end();
    return image;
}

QPixmap ToPixmap(const QImage& image) {
    QPixmap pixmap = QPixmap::fromImage(image);
    // Keeps the logical size: 48 x 48 pixels at a ratio of 2 remain a 24 x 24 picture.
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
    return pixmap;
}

QPixmap Picture(QSize size, const Painting& painting) {
    return ToPixmap(Paint(size, ScreenRatio(), painting));
}

// Square caps and mitre joins keep the corners of straight shapes sharp. The width is in grid
// units and grows with the pixel ratio.
QPen Outline(const QColor& colour, qreal width = 1.0) {
    return QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
}

// The counterpart of Outline for free lines and curves, with rounded ends and joins.
QPen Stroke(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Outlines one pixel wide sit on pixel centres so they stay sharp at 1x.
qreal Snap(qreal v) { return std::floor(v) + 0.5; }

// --- Shared parts -------------------------------------------------------------

void DrawSheet(QPainter& p, const QRectF& r, qreal fold) {
    QPainterPath sheet;
    sheet.moveTo(r.topLeft());
    sheet.lineTo(r.right() - fold, r.top());
    sheet.lineTo(r.right(), r.top() + fold);
    sheet.lineTo(r.bottomRight());
    sheet.lineTo(r.bottomLeft());
    sheet.closeSubpath();
    p.setPen(Outline(kInk));
    p.setBrush(kPaper);
    p.drawPath(sheet);
    // Without a fold the two points at the corner coincide, the sheet is already a plain
    // rectangle, and there is no ear to draw.
    if (fold <= 0) return;
    // The turned-down corner is the triangle inside the cut. It keeps the ink pen set for the
    // sheet.
    QPainterPath ear;
    ear.moveTo(r.right() - fold, r.top());
    ear.lineTo(r.right() - fold, r.top() + fold);
    ear.lineTo(r.right(), r.top() + fold);
    ear.closeSubpath();
    p.setBrush(kPaperShade);
    p.drawPath(ear);
}

// Lines of writing, every `step` pixels from `top` while they fit above `bottom`.
void DrawRules(QPainter& p, qreal left, qreal right, qreal top, qreal bottom, qreal step,
               const QColor& colour = kRule) {
    p.setPen(Outline(colour));
    int n = 0;
    // The step must be above zero or the loop would not end. From 10.5 to 18.5 in steps of 3 the
    // lines lie at 10.5, 13.5 and 16.5, and the third is cut to 60 percent of the width.
    for (qreal y = top; y <= bottom; y += step, ++n) {
        // A ragged right edge reads as text rather than a grid.
        const qreal end = (n % 3 == 2) ? left + (right - left) * 0.6 : right;
        p.drawLine(QPointF(left, y), QPointF(end, y));
    }
}

void DrawEnvelope(QPainter& p, const QRectF& r) {
    p.setPen(Outline(kInk));
    p.setBrush(kPaper);
    p.drawRect(r);
    // The point of the flap lies just below the middle: an envelope 11 high with its top at 3.5
    // has it at about 9.9.
    const QPointF tip(r.center().x(), r.top() + r.height() * 0.58);
    QPolygonF flap;
    flap << r.topLeft() << tip << r.topRight();
    p.setBrush(kBlueLight);
    p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(flap);
    if (r.height() < 12) return;  // the side folds only crowd a small envelope
    p.setPen(QPen(kRule, 1.0, Qt::SolidLine, Qt::RoundCap));
    // The folds run from the lower corners to the height of the flap's point and stop at 40
    // percent of the width from each side. The offset of 1 keeps their ends off the outline.
    p.drawLine(r.bottomLeft() + QPointF(1, -1), QPointF(r.left() + r.width() * 0.4, tip.y()));
    p.drawLine(r.bottomRight() + QPointF(-1, -1), QPointF(r.right() - r.width() * 0.4, tip.y()));
}

// Everything is laid out as a share of the rectangle, so one routine serves the 17-unit toolbar
// disk and the 23-unit one of the Save As picture. The results are rounded or snapped to keep the
// edges sharp.
void DrawDisk(QPainter& p, const QRectF& r) {
    const qreal w = r.width();
    const qreal h = r.height();
    // A whole number of units: 3 for a disk 17 wide, 4 for one 23 wide.
    const qreal chamfer = std::round(w * 0.16);
    QPainterPath body;
    body.moveTo(r.topLeft());
    body.lineTo(r.right() - chamfer, r.top());
    body.lineTo(r.right(), r.top() + chamfer);
    body.lineTo(r.bottomRight());
    body.lineTo(r.bottomLeft());
    body.closeSubpath();
    p.setPen(Outline(kBlueDark));
    p.setBrush(kBlue);
    p.drawPath(body);

    const QRectF shutter(QPointF(Snap(r.left() + w * 0.22), r.top()),
                         QPointF(Snap(r.left() + w * 0.74), Snap(r.top() + h * 0.36)));
    p.setBrush(kSteel);
    p.drawRect(shutter);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlueDark);
    // The slot is filled without an outline, so its edges belong on whole units and not on the
    // half units that Snap gives. Its width is held to at least 2 to stay visible.
    const qreal slotLeft = std::round(r.left() + w * 0.54);
    p.drawRect(QRectF(QPointF(slotLeft, std::round(r.top() + h * 0.09)),
                      QPointF(slotLeft + std::max<qreal>(2.0, std::round(w * 0.12)),
                              std::round(r.top() + h * 0.29))));

    const QRectF label(QPointF(Snap(r.left() + w * 0.14), Snap(r.top() + h * 0.5)),
                       QPointF(Snap(r.right() - w * 0.16), r.bottom()));
    p.setPen(Outline(kBlueDark));
    p.setBrush(kPaper);
    p.drawRect(label);
    // The lower limit keeps the lines of a small label apart and the step above zero, as DrawRules
    // needs. A label 8 high gives a step of 3.
    const qreal step = std::max<qreal>(2.0, std::round(label.height() * 0.33));
    DrawRules(p, label.left() + 2, label.right() - 2, label.top() + step, label.bottom() - 1.5,
              step);
}

// Head and shoulders, sitting in `r`.
void DrawPerson(QPainter& p, const QRectF& r, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal headR = r.width() * 0.24;
    p.drawEllipse(QPointF(r.center().x(), r.top() + headR), headR, headR);
    QPainterPath shoulders;
    // The box is twice as high as the space left under the head, so its centre lies on the bottom
    // edge of r and its upper half is exactly the shoulders.
    const QRectF bust(r.left(), r.top() + headR * 2.35, r.width(), (r.height() - headR * 2.35) * 2);
    shoulders.moveTo(bust.left(), r.bottom());
    // A negative sweep runs clockwise in Qt: from the left end over the top to the right end.
    shoulders.arcTo(bust, 180, -180);
    shoulders.closeSubpath();
    p.drawPath(shoulders);
}

// The Mail List: an address book with a ring-bound spine and a person on the cover.
void DrawBook(QPainter& p, const QRectF& r) {
    const qreal w = r.width();
    const qreal h = r.height();
    p.setPen(Outline(kBookDark));
    p.setBrush(kBook);
    p.drawRoundedRect(r, 1.0, 1.0);
    // Rounded so the spine ends on the same kind of edge as the cover: a book 13 wide gets a spine
    // of 3.
    const qreal spine = std::round(w * 0.22);
    p.setPen(Qt::NoPen);
    p.setBrush(kBookDark);
    p.drawRect(QRectF(r.left(), r.top(), spine, h));

    const qreal faceLeft = r.left() + spine;
    const qreal personW = (r.right() - faceLeft) * 0.64;
    // The person is centred on the part of the cover to the right of the spine, not on the whole
    // book.
    const QRectF person(faceLeft + (r.right() - faceLeft - personW) / 2, r.top() + h * 0.17,
                        personW, h * 0.5);
    DrawPerson(p, person, kPaper);
    // The line under the person appears on the toolbar and drag books, 19 and 27 high, but not on
    // the tree's, which is 13 high.
    if (h >= 18) {
        p.setPen(Outline(kPaper));
        p.drawLine(QPointF(Snap(person.left()), Snap(r.top() + h * 0.78)),
                   QPointF(Snap(person.right()) - 1, Snap(r.top() + h * 0.78)));
    }

    // Binding rings over the spine.
    const int rings = h > 15 ? 4 : 3;
    // One gap more than rings leaves equal space above the first and below the last. A book 19
    // high has 4 rings 3.8 apart; with its top at 2.5 the first lies at 6.5.
    const qreal gap = h / (rings + 1);
    p.setPen(Stroke(kSteel, std::max<qreal>(1.0, w * 0.09)));
    for (int i = 1; i <= rings; ++i) {
        const qreal y = std::round(r.top() + gap * i) + 0.5;
        // The rings start a little outside the left edge, so a caller must leave room there.
        p.drawLine(QPointF(r.left() - w * 0.06, y), QPointF(r.left() + spine * 0.7, y));
    }
}

// Corners alternate between the two radii, so a star of 4 points has 8 corners, 45 degrees apart.
// The subtracted quarter turn puts the first point at the top, as y grows downwards.
QPainterPath Star(const QPointF& c, qreal outer, qreal inner, int points) {
    QPainterPath star;
    for (int i = 0; i < points * 2; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        const qreal angle = std::numbers::pi * i / points - std::numbers::pi / 2;
        const QPointF pt(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    return star;
}

// A block arrow pointing right, its tip at `tip`.
QPainterPath RightArrow(const QPointF& tip, qreal length, qreal headLength, qreal headHeight,
                        qreal shaftHeight) {
    const qreal y = tip.y();
    // The neck is where shaft and head meet. The length includes the head: a tip at 17.5 with
    // length 15 and head 5.5 puts the tail at 2.5 and the neck at 12.
    const qreal neck = tip.x() - headLength;
    QPainterPath arrow;
    arrow.moveTo(tip.x() - length, y - shaftHeight / 2);
    arrow.lineTo(neck, y - shaftHeight / 2);
    arrow.lineTo(neck, y - headHeight / 2);
    arrow.lineTo(tip);
    arrow.lineTo(neck, y + headHeight / 2);
    arrow.lineTo(neck, y + shaftHeight / 2);
    arrow.lineTo(tip.x() - length, y + shaftHeight / 2);
    arrow.closeSubpath();
    return arrow;
}

// Something laid over another picture gets a white rim so it stays apart from it.
void DrawWithRim(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& edge) {
    // The pen is centred on the path, so 1.5 units of white lie outside it. The outline drawn next
    // covers 0.5 of them and leaves a rim 1 wide; the fill hides the inner half.
    p.setPen(QPen(kPaper, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(edge, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

void DrawBadge(QPainter& p, const QPointF& c, qreal radius, const QColor& fill,
               const QColor& edge) {
    p.setPen(QPen(kPaper, 1.5));
    p.setBrush(fill);
    // Widening the radius by half the pen width puts the white rim wholly outside the badge, from
    // radius to radius + 1.5. The second circle then lays its outline over the inner part of the
    // rim.
    p.drawEllipse(c, radius + 0.75, radius + 0.75);
    p.setPen(Outline(edge));
    p.drawEllipse(c, radius, radius);
}

// --- Toolbar ------------------------------------------------------------------

void PaintNewMessage(QPainter& p) {
    DrawSheet(p, QRectF(4.5, 3.5, 13, 18), 4);
    DrawRules(p, 7, 15, 10.5, 18.5, 3);
    QPainterPath spark = Star(QPointF(18, 6), 5.5, 1.7, 4);
    // The same two passes as DrawWithRim, but with a narrower rim and rounded joins on the star's
    // outline.
    p.setPen(QPen(kPaper, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(spark);
    p.setPen(QPen(kAmberDark, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kAmber);
    p.drawPath(spark);
}

void PaintSendNow(QPainter& p) {
    DrawEnvelope(p, QRectF(6.5, 3.5, 15, 11));
    DrawWithRim(p, RightArrow(QPointF(17.5, 18.5), 15, 5.5, 9, 4), kGreen, kGreenDark);
}

void PaintSave(QPainter& p) { DrawDisk(p, QRectF(3.5, 3.5, 17, 17)); }

QPolygonF Blade(const QPointF& base, const QPointF& tip, qreal halfWidth) {
    const QLineF along(base, tip);
    // The unit normal of the line from base to tip, by which the corners are moved sideways. The
    // two points must differ, or the length would be zero.
    const QPointF n = QPointF(-along.dy(), along.dx()) / along.length();
    QPolygonF blade;
    // The sides differ on purpose of shape: one keeps 80 percent of the half width at 0.7 of the
    // length, the other 60 percent at the middle.
    blade << base + n * halfWidth << along.pointAt(0.7) + n * halfWidth * 0.8 << tip
          << along.pointAt(0.5) - n * halfWidth * 0.6 << base - n * halfWidth;
    return blade;
}

void PaintCut(QPainter& p) {
    p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kSteel);
    // The centre lines of the blades mirror each other about x = 12, where the screw is drawn over
    // their crossing.
    p.drawPolygon(Blade(QPointF(14.8, 14.0), QPointF(6.5, 1.5), 1.6));
    p.drawPolygon(Blade(QPointF(9.2, 14.0), QPointF(17.5, 1.5), 1.6));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(12, 10.2), 1.1, 1.1);

    for (const QPointF& c : {QPointF(7.5, 18), QPointF(16.5, 18)}) {
        QPainterPath ring;
        // Both circles go into one path, whose default odd-even rule leaves the inner one
        // unfilled, so the handle is a ring.
        ring.addEllipse(c, 4.0, 4.0);
        ring.addEllipse(c, 2.1, 2.1);
        p.setPen(Outline(kRedDark));
        p.setBrush(kRed);
        p.drawPath(ring);
    }
}

void PaintCopy(QPainter& p) {
    DrawSheet(p, QRectF(3.5, 2.5, 11, 14), 3);
    DrawRules(p, 5.5, 12.5, 7.5, 14.5, 2);
    // The front sheet is drawn second, so it hides the part of the back sheet and its lines that
    // it overlaps.
    DrawSheet(p, QRectF(9.5, 7.5, 11, 14), 3);
    DrawRules(p, 11.5, 18.5, 12.5, 19.5, 2, kBlue);
}

void PaintPaste(QPainter& p) {
    p.setPen(Outline(kAmberDark));
    p.setBrush(kAmber);
    p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 1.5, 1.5);
    p.setPen(Outline(kInk));
    p.setBrush(kSteel);
    p.drawRoundedRect(QRectF(7.5, 2.5, 6, 4), 1, 1);
    // The sheet comes last and covers the lower right of the clipboard.
    DrawSheet(p, QRectF(10.5, 9.5, 10, 12), 3);
    DrawRules(p, 12.5, 18.5, 13.5, 19.5, 2, kBlue);
}

void DrawQuestionMark(QPainter& p, const QPointF& c, qreal size, const QColor& colour) {
    const qreal r = size * 0.16;
    QPainterPath hook;
    const QPointF top(c.x(), c.y() - size * 0.15);
    // Moves to the start of the arc first; otherwise arcTo would join it by a line to the path's
    // origin.
    hook.arcMoveTo(QRectF(top.x() - r, top.y() - r, 2 * r, 2 * r), 165);
    // Sweeps 230 degrees clockwise, from the left over the top to the lower right. The curve that
    // follows has its control point straight above its end, so the stem ends upright.
    hook.arcTo(QRectF(top.x() - r, top.y() - r, 2 * r, 2 * r), 165, -230);
    hook.quadTo(QPointF(c.x(), c.y() + size * 0.02), QPointF(c.x(), c.y() + size * 0.12));
    p.setPen(Stroke(colour, size * 0.12));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The sizes follow the mark's size: at 20 the dot has a radius of 1.5 and lies 6 below the
    // centre.
    p.drawEllipse(QPointF(c.x(), c.y() + size * 0.3), size * 0.075, size * 0.075);
}

void PaintHelp(QPainter& p) {
    p.setPen(Outline(kBlueDark));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    DrawQuestionMark(p, QPointF(12, 12), 20, kPaper);
}

void PaintImport(QPainter& p) {
    DrawBook(p, QRectF(9.5, 2.5, 12, 19));
    // The arrow runs from 1.5 to 15.5, so its tip ends on the book, which spans 9.5 to 21.5.
    DrawWithRim(p, RightArrow(QPointF(15.5, 12), 14, 6, 10, 4), kGreen, kGreenDark);
}

void PaintExport(QPainter& p) {
    DrawBook(p, QRectF(2.5, 2.5, 12, 19));
    // Here the arrow starts on the book at 9.5 and its tip passes the book's right edge, 14.5, to
    // end at 22.5.
    DrawWithRim(p, RightArrow(QPointF(22.5, 12), 13, 6, 10, 4), kBlue, kBlueDark);
}

void PaintNewList(QPainter& p) {
    DrawBook(p, QRectF(3.5, 2.5, 13, 19));
    const QPointF c(17.5, 17.5);
    DrawBadge(p, c, 5, kGreen, kGreenDark);
    // Flat caps end the plus sign exactly 3 units from the centre, inside the badge's radius of 5.
    p.setPen(QPen(kPaper, 2.0, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - 3, c.y()), QPointF(c.x() + 3, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 3), QPointF(c.x(), c.y() + 3));
}

void PaintListProperties(QPainter& p) {
    DrawBook(p, QRectF(3.5, 2.5, 13, 19));
    const QPointF c(17.5, 17.5);
    DrawBadge(p, c, 5, kBlue, kBlueDark);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    // The dot and the bar below it form a white letter i on the badge.
    p.drawEllipse(QPointF(c.x(), c.y() - 2.6), 1.1, 1.1);
    p.drawRect(QRectF(c.x() - 1, c.y() - 0.8, 2, 4));
}

// ToolbarPixmap uses the button number as the index, so the order of the entries decides which
// button gets which picture. The count below follows the table by itself.
constexpr void (*kToolbarPainters[])(QPainter&) = {
    PaintNewMessage, PaintSendNow, PaintSave,   PaintCut,     PaintCopy,          PaintPaste,
    PaintHelp,       PaintImport,  PaintExport, PaintNewList, PaintListProperties};
constexpr int kToolbarButtons = static_cast<int>(std::size(kToolbarPainters));

// Luminance, keeping alpha; `faded` lightens and thins it for the disabled look.
QImage Greyed(QImage image, bool faded) {
    const qreal ratio = image.devicePixelRatio();
    // In the premultiplied format the colour values are already scaled by alpha. The plain format
    // lets grey and alpha be computed and changed independently.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            int grey = qGray(px);
            int alpha = qAlpha(px);
            if (faded) {
                // Halves the distance to white: black becomes 128 and white stays 255. Alpha then
                // drops to three fifths, from 255 to 153.
                grey = 255 - (255 - grey) / 2;
                alpha = alpha * 3 / 5;
            }
            line[x] = qRgba(grey, grey, grey, alpha);
        }
    }
    // Sets the ratio noted before the conversion, so the grey picture has the same logical size as
    // the coloured one.
    image.setDevicePixelRatio(ratio);
    return image;
}

// --- Tree ---------------------------------------------------------------------

void DrawFolderBack(QPainter& p) {
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 2.5);
    back.lineTo(6.0, 2.5);
    back.lineTo(7.5, 4.5);
    back.lineTo(14.5, 4.5);
    back.lineTo(14.5, 13.5);
    back.closeSubpath();
    p.setPen(Outline(kAmberDark));
    p.setBrush(kAmber);
    p.drawPath(back);
}

void PaintClosedFolder(QPainter& p) {
    DrawFolderBack(p);
    p.setPen(Outline(kAmberDark));
    p.setBrush(kAmberLight);
    // The front starts below the top of the back, so the tab and a strip of the back remain
    // visible.
    p.drawRect(QRectF(1.5, 5.5, 13, 8));
}

void PaintOpenFolder(QPainter& p) {
    DrawFolderBack(p);
    p.setPen(Outline(kRule));
    p.setBrush(kPaper);
    // The paper is drawn between back and front, so the front hides its lower part and it seems to
    // stand in the folder.
    p.drawRect(QRectF(3.5, 3.5, 9, 6));
    QPolygonF front;
    // The upper edge lies further right than the lower one, which makes the front lean open.
    front << QPointF(4.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
    p.setPen(QPen(kAmberDark, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(kAmberLight);
    p.drawPolygon(front);
}

void PaintMessage(QPainter& p) { DrawEnvelope(p, QRectF(1.5, 3.5, 13, 9)); }

void PaintMailList(QPainter& p) { DrawBook(p, QRectF(3.5, 1.5, 10, 13)); }

// Indexes start at 1. Any other value gives an empty painting, which TreeIcon tests for.
Painting TreePainter(int index) {
    switch (index) {
        case 1:
            return PaintClosedFolder;
        case 2:
            return PaintOpenFolder;
        case 3:
            return PaintMessage;
        case 4:
            return PaintMailList;
        default:
            return nullptr;
    }
}

// --- Emblem -------------------------------------------------------------------

// Painted on a 64 x 64 grid: an envelope on a blue tile with a kestrel hovering over it.
void PaintEmblem(QPainter& p) {
    p.setPen(Outline(kBlueDark));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2.5, 2.5, 59, 59), 12, 12);

    const QRectF envelope(11.5, 33, 41, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRoundedRect(envelope, 2, 2);
    p.setPen(Stroke(kBlue, 2.5));
    p.setBrush(Qt::NoBrush);
    // The flap is an open line in the tile's blue, since the envelope itself has no outline.
    const QPointF tip(envelope.center().x(), envelope.top() + 13);
    p.drawPolyline(QPolygonF() << envelope.topLeft() + QPointF(3, 3) << tip
                               << envelope.topRight() + QPointF(-3, 3));
    p.setPen(Stroke(kBlueLight, 2.0));
    p.drawLine(envelope.bottomLeft() + QPointF(4, -4), QPointF(envelope.left() + 15, tip.y() - 2));
    p.drawLine(envelope.bottomRight() + QPointF(-4, -4),
               QPointF(envelope.right() - 15, tip.y() - 2));

    // A kestrel hovering, wings spread and tail fanned, seen from below.
    QPainterPath wing;
    wing.moveTo(31, 14);
    wing.cubicTo(25, 9.5, 14, 7, 5, 16);
    wing.cubicTo(14, 14, 23, 17, 31, 22);
    wing.closeSubpath();
    QPainterPath body;
    body.addEllipse(QPointF(32, 16.5), 3.4, 6.5);
    QPainterPath head;
    head.addEllipse(QPointF(32, 10), 2.9, 2.9);
    QPainterPath tail;
    tail.moveTo(30.5, 21);
    tail.lineTo(27.5, 30);
    tail.quadTo(32, 31.5, 36.5, 30);
    tail.lineTo(33.5, 21);
    tail.closeSubpath();
    // The transform maps x to 64 - x, so the left wing's inner edge at 31 lands at 33. Uniting the
    // parts gives one outline around the whole bird, without edges where they overlap.
    const QPainterPath bird = wing.united(QTransform(-1, 0, 0, 1, 64, 0).map(wing))
                                  .united(body)
                                  .united(head)
                                  .united(tail);
    p.setPen(QPen(kRustDark, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kRust);
    p.drawPath(bird);
    // Dark wing tips and tail band, as the bird has.
    p.save();
    // The clip keeps the three plain rectangles inside the bird, so they colour just the wing tips
    // and a band of the tail. Without the restore below, it would also cut off whatever is painted
    // next.
    p.setClipPath(bird);
    p.setPen(Qt::NoPen);
    p.setBrush(kRustDark);
    p.drawRect(QRectF(0, 0, 14, 30));
    p.drawRect(QRectF(50, 0, 14, 30));
    p.drawRect(QRectF(20, 27.5, 24, 1.8));
    p.restore();
}

QFont FittedFont(const QString& text, qreal width, qreal maxPixels, int weight) {
    QFont font(QGuiApplication::font().family());
    font.setWeight(static_cast<QFont::Weight>(weight));
    // Tries sizes downwards until the text fits. Pixel sizes are whole numbers, so two half steps
    // can give the same size, as 46 and 45.5 do. If nothing fits, the last size tried is returned
    // and the text is wider than asked.
    for (qreal px = maxPixels; px > 6; px -= 0.5) {
        font.setPixelSize(qRound(px));
        if (QFontMetricsF(font).horizontalAdvance(text) <= width) break;
    }
    return font;
}

}  // namespace

QPixmap ToolbarPixmap(int button, ToolbarImage kind) {
    const qreal ratio = ScreenRatio();
    // A number outside the table gives a blank picture of the usual size, so the layout of a
    // button does not change.
    if (button < 0 || button >= kToolbarButtons) return ToPixmap(Paint({24, 24}, ratio, {}));
    // The grey and disabled pictures are derived from this coloured one, so a painter knows
    // nothing of the button's state.
    const QImage colour = Paint({24, 24}, ratio, kToolbarPainters[button]);
    switch (kind) {
        case ToolbarImage::Colour:
            return ToPixmap(colour);
        case ToolbarImage::Grey:
            return ToPixmap(Greyed(colour, false));
        case ToolbarImage::Disabled:
            return ToPixmap(Greyed(colour, true));
    }
    return ToPixmap(colour);
}

QPixmap SplashPicture() {
    return Picture({313, 126}, [](QPainter& p) {
        // The canvas, which at a fractional ratio can be a little off 313 x 126.
        const QRectF all(QPointF(0, 0), QSizeF(p.device()->width(), p.device()->height()) /
                                            p.device()->devicePixelRatioF());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf6, 0xf9, 0xfc));
        p.drawRect(all);
        p.setBrush(kBlue);
        // The blue band fills the lowest 7 units and the rust stripe the 2 above it, which leaves
        // 117 of the height of 126 for the text.
        p.drawRect(QRectF(0, all.bottom() - 7, all.width(), 7));
        p.setBrush(kRust);
        p.drawRect(QRectF(0, all.bottom() - 9, all.width(), 2));
        p.setPen(Outline(QColor(0x8c, 0x9b, 0xad)));
        p.setBrush(Qt::NoBrush);
        // The inset of half a unit puts the frame's thin line on pixel centres and wholly inside
        // the picture.
        p.drawRect(all.adjusted(0.5, 0.5, -0.5, -0.5));

        p.save();
        p.translate(14, 12);
        // The 64-unit emblem becomes 92.8 wide and ends at 106.8, clear of the text that starts at
        // 124.
        p.scale(1.45, 1.45);
        PaintEmblem(p);
        p.restore();

        const QString title = QStringLiteral("Kestrom");
        const QString subtitle = QStringLiteral("Mailing lists made simple");
        const qreal left = 124;
        // Leaves 175 units for the text, with a margin of 14 on the right.
        const qreal width = 313 - left - 14;
        const QFont titleFont = FittedFont(title, width, 46, QFont::Bold);
        const QFont subtitleFont = FittedFont(subtitle, width, 15, QFont::Bold);
        const QFontMetricsF tm(titleFont);
        const QFontMetricsF sm(subtitleFont);
        const qreal gap = 12;
        const qreal block = tm.ascent() + gap + sm.ascent();
        // drawText takes the baseline, so the block is measured in ascents and centred in the 117
        // units above the stripes. With ascents of 40 and 14 the block is 66 high and the
        // baselines lie at 65.5 and 91.5.
        const qreal titleBase = (117 - block) / 2 + tm.ascent();
        const qreal subtitleBase = titleBase + gap + sm.ascent();

        p.setFont(titleFont);
        p.setPen(QColor(0x22, 0x34, 0x4a));
        p.drawText(QPointF(left, titleBase), title);
        p.setPen(Qt::NoPen);
        p.setBrush(kRust);
        // A short bar in the gap between the lines, from 5 to 8 units below the title's baseline.
        p.drawRect(QRectF(left + 1, titleBase + gap / 2 - 1, 34, 3));
        p.setFont(subtitleFont);
        p.setPen(QColor(0x4f, 0x60, 0x74));
        p.drawText(QPointF(left, subtitleBase), subtitle);
    });
}

QPixmap AboutPicture() { return Picture({64, 64}, PaintEmblem); }

QPixmap SaveAsPicture() {
    return Picture({48, 48}, [](QPainter& p) {
        DrawSheet(p, QRectF(5.5, 2.5, 27, 37), 8);
        DrawRules(p, 10.5, 27.5, 14.5, 34.5, 4);
        // Drawn last, so the disk covers the sheet's lower right corner.
        DrawDisk(p, QRectF(21.5, 21.5, 23, 23));
    });
}

QIcon TreeIcon(int index) {
    const Painting painter = TreePainter(index);
    if (!painter) return {};
    QIcon icon;
    QList<qreal> ratios{1.0, 2.0};
    // The screen's own ratio is added when it is neither 1 nor 2, so the icon need not be scaled
    // there. At 1.5 the pixmaps are 16, 32 and 24 pixels wide.
    if (const qreal screen = ScreenRatio(); !ratios.contains(screen)) ratios.append(screen);
    for (const qreal ratio : ratios) icon.addPixmap(ToPixmap(Paint({16, 16}, ratio, painter)));
    return icon;
}

QPixmap DragPicture(DragKind kind) {
    const qreal ratio = ScreenRatio();
    // The item is painted opaque first and faded as a whole below. With the opacity set for each
    // shape, the parts underneath would show through the ones above.
    const QImage item = Paint({32, 32}, ratio, [kind](QPainter& p) {
        if (kind == DragKind::Message)
            DrawEnvelope(p, QRectF(2.5, 7.5, 27, 18));
        else
            DrawBook(p, QRectF(7.5, 2.5, 20, 27));
    });
    // See-through, so the place it would land stays visible.
    return ToPixmap(Paint({32, 32}, ratio, [&item](QPainter& p) {
        p.setOpacity(0.85);
        p.drawImage(QPointF(0, 0), item);
    }));
}

QPixmap NoDropPicture() {
    return Picture({32, 32}, [](QPainter& p) {
        const QPointF c(16, 16);
        QPainterPath ring;
        ring.addEllipse(c, 13, 13);
        ring.addEllipse(c, 9.5, 9.5);
        QPainterPath bar;
        // The bar is centred on the origin because the rotation turns about it. The last operation
        // added applies first, so the bar is turned by 45 degrees and then moved to the centre.
        bar.addRect(QRectF(-11, -1.9, 22, 3.8));
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(45);
        // Merged so that the rim follows the outer shape of the whole sign. The bar reaches 11
        // units from the centre, between the ring's radii of 9.5 and 13, so the two join.
        QPainterPath sign = ring.united(turn.map(bar));
        p.setPen(QPen(kPaper, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // The white rim goes first; the red fill then covers its inner half and leaves 1 unit
        // around the sign.
        p.drawPath(sign);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawPath(sign);
    });
}

}  // namespace kestrom::shell
