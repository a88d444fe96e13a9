#pragma once

// The program's pictures: SVG files compiled in as resources under
// ":/pictures/", named without the ".svg".

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kestrom::pictures {

// The picture drawn at `size` device-independent pixels for the pixel ratio
// given, or the primary screen's when it is 0. A null pixmap for an unknown
// name.
QPixmap Pixmap(const QString& name, QSize size, qreal ratio = 0);

// The picture at 1x, 2x and the screen's ratio.
QIcon Icon(const QString& name, QSize size);

// A command's picture: "<name>-grey" at rest, "<name>" in colour under the
// pointer (the Active mode) and "<name>-disabled", faded, when the command
// is not available.
QIcon CommandIcon(const QString& name, QSize size);

}  // namespace kestrom::pictures
