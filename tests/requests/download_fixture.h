#pragma once

// A download run to its end, its ticks given as its window's timer would.

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>

#include "requests/download_settings.h"
#include "requests/pop_download.h"
#include "requests/remove_request_judge.h"
#include "tests/requests/requests_fixture.h"

namespace kestrom::requests::test {

class DownloadTest : public RequestsTest {
protected:
    // Runs the download to its end, giving each tick it asks for as its
    // window's timer would.
    DownloadOutcome run(MessageJudge& judge, const QString& target = kGlobalRemove) {
        DownloadSettings settings;
        EXPECT_EQ(GetRemoveDownloadSettings(*store_, fakes_.ui, target, settings), 0);
        auto client = transport();
        QObject::connect(client.get(), &net::MailTransport::Debug,
                         [this](const QString& line) { sent_ << line; });
        PopDownload download(dbs_->workspace, std::move(client));
        std::optional<DownloadOutcome> outcome;
        QEventLoop loop;
        QObject::connect(&download, &PopDownload::tickWanted, &download, &PopDownload::Tick,
                         Qt::QueuedConnection);
        QObject::connect(&download, &PopDownload::finished, &loop, [&](const DownloadOutcome& o) {
            outcome = o;
            loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        download.start(settings.server, judge);
        loop.exec();
        EXPECT_TRUE(outcome) << "the download hangs";
        EXPECT_FALSE(dbs_->workspace.inBatch());
        return outcome.value_or(DownloadOutcome{});
    }

    // A download of remove requests with the settings' remove handling.
    DownloadOutcome runRemoves(const QString& target = kGlobalRemove) {
        DownloadSettings settings;
        EXPECT_EQ(GetRemoveDownloadSettings(*store_, fakes_.ui, target, settings), 0);
        judge_ = std::make_unique<RemoveRequestJudge>(*dbs_, fakes_.ui, fakes_.clock, target,
                                                      settings.removeOption);
        return run(*judge_, target);
    }

    int found() const { return judge_ ? judge_->found() : -1; }

    QStringList sent_;  // the protocol lines
    std::unique_ptr<RemoveRequestJudge> judge_;
};

}  // namespace kestrom::requests::test
