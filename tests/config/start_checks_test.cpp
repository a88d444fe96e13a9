#include "config/start_checks.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/config/config_fixture.h"
#include "tests/support/fakes.h"

namespace kestrom::config::test {
namespace {

using kestrom::test::FakeUi;

class StartChecksTest : public ConfigFixture {
protected:
    // The boxes of one start, each after its beep.
    std::vector<QString> start() {
        ui.clear();
        CheckSettingsAtStart(store, ui);
        std::vector<QString> texts;
        for (const auto& box : ui.boxes()) {
            EXPECT_EQ(box.title, QStringLiteral("Kestrom"));
            EXPECT_EQ(box.icon, Icon::Exclamation);
            texts.push_back(box.text);
        }
        EXPECT_EQ(ui.beeps(), static_cast<int>(texts.size()));
        return texts;
    }

    FakeUi ui;
};

TEST_F(StartChecksTest, ASoundOrFreshFileSaysNothing) {
    EXPECT_TRUE(start().empty());
    EXPECT_TRUE(store.sectionExists(QStringLiteral("Program")));
    EXPECT_TRUE(start().empty());
}

// Said once, at the start that repairs; a second damage gets a copy of its
// own beside the first.
TEST_F(StartChecksTest, DamagedSettingsAreToldOnceWithWhereTheirCopyIs) {
    const QByteArray first = "[SMTP]\nSmtpHost=mail.example.org\nbinary \x01\x02 junk\n";
    const QByteArray second = "[POP3\nPop3Host=pop.example.org\n";
    WriteAll(path, first);
    const QString copy = path + QStringLiteral(".damaged");

    std::vector<QString> said = start();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains(QStringLiteral("settings file %1 was damaged").arg(path)))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("kept as %1.").arg(copy))) << said[0].toStdString();
    EXPECT_EQ(ReadAll(copy), first);
    EXPECT_TRUE(start().empty());

    WriteAll(path, second);
    said = start();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains(QStringLiteral("kept as %1.2.").arg(copy)))
        << said[0].toStdString();
    EXPECT_EQ(ReadAll(copy), first);
    EXPECT_EQ(ReadAll(copy + QStringLiteral(".2")), second);
    EXPECT_TRUE(start().empty());
}

}  // namespace
}  // namespace kestrom::config::test
