#pragma once

#include <QPixmap>
#include <QSize>

namespace kestrom::import {

// The picture on the left of every wizard page: addresses falling into a
// list.
QPixmap WizardPicture(QSize size);

}  // namespace kestrom::import
