/*
 * Draws SVG resources into pixmaps at a chosen pixel ratio and gathers them into icons. Both icon
 * builders go through AddPictures, which renders a picture once per ratio for one icon mode.
 */
#include "pictures/pictures.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

namespace kestrom::pictures {

namespace {

qreal ScreenRatio() {
    // A bare QCoreApplication has no screens.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return 1.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

// A screen ratio of 1.5 gives 1, 2 and 1.5; a ratio of 2 adds nothing, so no size is drawn twice.
QList<qreal> Ratios() {
    QList<qreal> ratios{1.0, 2.0};
    if (const qreal screen = ScreenRatio(); !ratios.contains(screen)) ratios.append(screen);
    return ratios;
}

void AddPictures(QIcon& icon, const QString& name, QSize size, QIcon::Mode mode) {
    for (const qreal ratio : Ratios()) icon.addPixmap(Pixmap(name, size, ratio), mode);
}

}  // namespace

QPixmap Pixmap(const QString& name, QSize size, qreal ratio) {
    if (ratio <= 0) ratio = ScreenRatio();
    QSvgRenderer renderer(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg"));
    if (!renderer.isValid()) return {};
    // A 16 by 16 picture at ratio 1.5 gets 24 by 24 real pixels; setDevicePixelRatio below makes
    // it count as 16 by 16 again in layouts.
    QImage image(qRound(size.width() * ratio), qRound(size.height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show wherever the SVG paints nothing.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&image);
        renderer.render(&painter);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QIcon Icon(const QString& name, QSize size) {
    QIcon icon;
    AddPictures(icon, name, size, QIcon::Normal);
    return icon;
}

QIcon CommandIcon(const QString& name, QSize size) {
    QIcon icon;
    AddPictures(icon, name + QStringLiteral("-grey"), size, QIcon::Normal);
    AddPictures(icon, name, size, QIcon::Active);
    AddPictures(icon, name + QStringLiteral("-disabled"), size, QIcon::Disabled);
    return icon;
}

}  // namespace kestrom::pictures
