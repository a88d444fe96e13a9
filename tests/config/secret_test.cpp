#include "config/secret.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cstdint>

#include "config/credential_protection.h"
#include "tests/config/config_fixture.h"

namespace kestrom::config::test {
namespace {

// The flags of the memory mapping that holds the address, as the kernel
// lists them in /proc/self/smaps ("dd": left out of core dumps, "lo":
// locked against swapping).
QStringList FlagsOfMappingAt(const void* address) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return {};
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // A mapping starts with a line "from-to perms ...", in hexadecimal.
        const QByteArray range = line.left(line.indexOf(' '));
        const qsizetype dash = range.indexOf('-');
        bool fromOk = false;
        bool toOk = false;
        const auto from = range.left(dash).toULongLong(&fromOk, 16);
        const auto to = range.mid(dash + 1).toULongLong(&toOk, 16);
        if (dash > 0 && fromOk && toOk) {
            inside = from <= at && at < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return QString::fromLatin1(line.mid(8)).split(u' ', Qt::SkipEmptyParts);
        }
    }
    return {};
}

void ExpectKeptFromDumps(const Secret& secret, const char* what) {
    ASSERT_FALSE(secret.isEmpty()) << what;
    const QStringList flags = FlagsOfMappingAt(secret.data());
    EXPECT_TRUE(flags.contains(QStringLiteral("dd")))
        << what << ": " << flags.join(u' ').toStdString();
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer turns mlock into a call that does nothing.
    EXPECT_TRUE(flags.contains(QStringLiteral("lo")))
        << what << ": " << flags.join(u' ').toStdString();
#endif
}

TEST(SecretTest, APasswordLivesInLockedMemoryLeftOutOfDumps) {
    const Secret typed = Secret::FromText(QStringLiteral("Gr\u00fcn-Katze 7"));
    EXPECT_EQ(typed.text(), QStringLiteral("Gr\u00fcn-Katze 7"));
    EXPECT_EQ(typed.size(), 13u);
    ExpectKeptFromDumps(typed, "typed");

    Secret moved = Secret::FromText(QStringLiteral("moved"));
    const unsigned char* bytes = moved.data();
    Secret taken = std::move(moved);
    EXPECT_EQ(taken.data(), bytes);
    EXPECT_TRUE(moved.isEmpty());  // NOLINT(bugprone-use-after-move)

    EXPECT_TRUE(Secret::FromText(QString()).isEmpty());
}

TEST(SecretTest, AnOpenedPasswordIsInLockedMemory) {
    QTemporaryDir dir;
    const CredentialProtection protection(dir.filePath(QStringLiteral("Kestrom.key")));
    OpenedPassword opened = protection.open(protection.protect(QStringLiteral("pop-Secret")));
    EXPECT_EQ(opened.opening, Opening::Opened);
    EXPECT_EQ(opened.password.text(), QStringLiteral("pop-Secret"));
    ExpectKeptFromDumps(opened.password, "opened");
}

// A text that only this caller holds is overwritten; one another QString
// shares is left to its other holder.
TEST(SecretTest, WipeOverwritesATextNoOneElseHolds) {
    QString mine = QString::fromUtf8("smtp-Secret");
    const QChar* characters = mine.constData();
    const qsizetype size = mine.size();
    Wipe(mine);
    EXPECT_TRUE(mine.isEmpty());
    EXPECT_EQ(mine.constData(), characters);
    for (qsizetype i = 0; i < size; ++i) EXPECT_EQ(characters[i], QChar(u'\0')) << i;

    const QString kept = QString::fromUtf8("shared-Secret");
    QString shared = kept;
    Wipe(shared);
    EXPECT_TRUE(shared.isEmpty());
    EXPECT_EQ(kept, QStringLiteral("shared-Secret"));

    QString literal = QStringLiteral("literal");
    Wipe(literal);
    EXPECT_TRUE(literal.isEmpty());
}

}  // namespace
}  // namespace kestrom::config::test
