#pragma once

#include <QMainWindow>
#include <QTest>

#include "mail/broadcast.h"
#include "tests/mail/run_fixture.h"

namespace kestrom::mail::test {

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
    // The progress window while it is there.
    QDialog* progressWindow() const {
        return host_.window.findChild<QDialog*>(QStringLiteral("frmSend"));
    }

    FakeSendHost host_;
};

}  // namespace kestrom::mail::test
