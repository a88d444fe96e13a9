#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QProgressBar>
#include <QTest>

#include "mail/broadcast.h"
#include "tests/mail/run_fixture.h"

namespace kestrom::mail::test {

// The pattern's "%1" numbered from 0: "friend%1@example.net".
inline QStringList Numbered(const char* pattern, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QString::fromLatin1(pattern).arg(i);
    return out;
}

// The main window as the sending windows see it.
class FakeSendHost final : public SendHost {
public:
    FakeSendHost() { window.setGeometry(100, 80, 900, 600); }

    QWidget* mainWindow() override { return &window; }
    QStringList recipientLists() override { return lists; }
    QString subject() override { return subjectText; }
    QString body() override { return bodyText; }
    QString attachmentList() override { return attachments; }
    void setAttachmentList(const QString& list) override { attachments = list; }
    QString messageName() override { return name; }
    void setSendBusy(bool busy) override { busyCalls.push_back(busy); }
    void refreshLists() override { ++refreshed; }

    QMainWindow window;
    QStringList lists;
    QString subjectText = QStringLiteral("Hello");
    QString bodyText = QStringLiteral("Dear reader");
    QString attachments;
    QString name = QStringLiteral("News");
    std::vector<bool> busyCalls;
    int refreshed = 0;
};

// The broadcast's context over the fixture's server, with timers that tick
// when the test fires them.
class SendFixture : public RunFixture {
protected:
    MailContext context() {
        return MailContext{
            *dbs_, *store_, fakes_.ports(), host_, [this] { return transport(); }, timers_.make()};
    }

    // The boxes shown, as text lines "title|text".
    QStringList boxes() const {
        QStringList out;
        for (const auto& b : fakes_.ui.boxes()) out << b.title + u'|' + b.text;
        return out;
    }
    // A file of the test's own folder with the bytes; its path.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = folder_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The progress window while it is there.
    QDialog* progressWindow() const {
        return host_.window.findChild<QDialog*>(QStringLiteral("frmSend"));
    }

    // The test window starts on its third tick; then it talks to the server
    // (and is given up on the watchdog's fourteenth tick when silent).
    int runTestSend(QDialog& test, bool silent = false) {
        EXPECT_EQ(test.windowTitle(), QStringLiteral("Send..."));
        EXPECT_NE(test.findChild<QProgressBar*>(QStringLiteral("pbSend")), nullptr);
        test.show();
        timers_.fire(QStringLiteral("tmrNet"), 2);
        EXPECT_TRUE(test.isVisible());
        timers_.fire(QStringLiteral("tmrNet"));
        if (silent) {
            EXPECT_TRUE(WaitUntil([&] { return timers_.anyActive(QStringLiteral("tmrNet")); }));
            timers_.fire(QStringLiteral("tmrNet"), 13);
            EXPECT_TRUE(test.isVisible());
            timers_.fire(QStringLiteral("tmrNet"));
        }
        EXPECT_TRUE(WaitUntil([&] { return !test.isVisible(); }));
        return test.result();
    }

    FakeSendHost host_;
};

}  // namespace kestrom::mail::test
