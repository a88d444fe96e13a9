#include "config/damaged_copies.h"

#include <QFile>
#include <QFileInfo>

namespace kestrom::config {

namespace {

enum class Keep { Copy, Move };

QString Aside(const QString& path, Keep keep) {
    constexpr int kMostCopies = 1000;
    for (int n = 1; n <= kMostCopies; ++n) {
        QString copy = path + QStringLiteral(".damaged");
        if (n > 1) copy += u'.' + QString::number(n);
        if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()) continue;
        // Neither replaces a file, so a copy made at the same moment stays too.
        const bool kept = keep == Keep::Copy ? QFile::copy(path, copy) : QFile::rename(path, copy);
        if (kept) return copy;
        if (!QFileInfo::exists(copy)) break;
    }
    return {};
}

}  // namespace

QString CopyAside(const QString& path) { return Aside(path, Keep::Copy); }

QString MoveAside(const QString& path) { return Aside(path, Keep::Move); }

}  // namespace kestrom::config
