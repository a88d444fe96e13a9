/*
 * Checks that the program's pictures can be drawn by name and look as the windows need them.
 * Pixmap() is tried at fixed sizes and at two screen scales, and CommandIcon() in its normal,
 * active and disabled modes. The results are turned into images, whose pixels the two helpers
 * examine, so a blank picture does not pass as a good one.
 */
#include "pictures/pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

namespace kestrom::pictures::test {
namespace {

// Whether anything is drawn at all.
bool HasInk(const QImage& image) {
    // A picture may exist and still be fully transparent. One pixel with any alpha is enough to
    // count as drawn.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

// The darkest grey drawn.
int Darkest(const QImage& image) {
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Half-transparent pixels are skipped, as their colour alone does not tell how dark
            // they look. With no opaque pixel the result stays 255.
            if (qAlpha(p) == 255) darkest = std::min(darkest, qGray(p));
        }
    }
    return darkest;
}

// The pictures the windows ask for by name, drawn at their sizes.
TEST(Pictures, EveryPictureIsThereAtItsSize) {
    const std::pair<const char*, QSize> cases[] = {
        {"splash", {313, 126}},        {"kestrom", {64, 64}},
        {"save-as", {48, 48}},         {"folder-closed", {16, 16}},
        {"folder-open", {16, 16}},     {"message", {16, 16}},
        {"mail-list", {16, 16}},       {"drag-message", {32, 32}},
        {"drag-mail-list", {32, 32}},  {"no-drop", {32, 32}},
        {"import-wizard", {120, 224}}, {"import-wizard-icon", {32, 32}},
        {"export-wizard", {120, 224}}, {"send", {48, 48}},
        {"mail-download", {32, 32}},
    };
    for (const auto& [name, size] : cases) {
        // The ratio multiplies the real pixels and leaves the nominal size alone: the splash at
        // 2.0 has 626 by 252 pixels but still measures 313 by 126.
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap picture = Pixmap(QString::fromLatin1(name), size, ratio);
            ASSERT_FALSE(picture.isNull()) << name;
            EXPECT_EQ(picture.deviceIndependentSize().toSize(), size) << name;
            EXPECT_EQ(picture.size(), size * ratio) << name;
            EXPECT_TRUE(HasInk(picture.toImage())) << name;
        }
    }
    // An unknown name gives a null pixmap.
    EXPECT_TRUE(Pixmap(QStringLiteral("no-such-picture"), {16, 16}).isNull());
}

// Each command's picture is grey at rest, in colour under the pointer and
// fainter than at rest when the command is off.
TEST(Pictures, CommandPicturesRestInGrey) {
    for (const char* name :
         {"new-message", "send-message", "save", "cut", "copy", "paste", "help-topics",
          "import-lists", "export-lists", "new-list", "list-properties"}) {
        const QIcon icon = CommandIcon(QString::fromLatin1(name), {24, 24});
        const QImage resting = icon.pixmap(24, QIcon::Normal).toImage();
        const QImage hovered = icon.pixmap(24, QIcon::Active).toImage();
        const QImage disabled = icon.pixmap(24, QIcon::Disabled).toImage();
        EXPECT_TRUE(HasInk(resting)) << name;
        EXPECT_TRUE(resting.allGray()) << name;
        EXPECT_FALSE(hovered.allGray()) << name;
        EXPECT_TRUE(disabled.allGray()) << name;
        // A larger grey value is lighter. If the darkest pixel at rest is 80, the disabled picture
        // may hold nothing opaque below 140.
        EXPECT_GE(Darkest(disabled), Darkest(resting) + 60) << name;
    }
}

}  // namespace
}  // namespace kestrom::pictures::test
