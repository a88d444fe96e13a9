#pragma once

// The Internet News import behind the wizard's pages 2, 3 and 5: the news
// component, its progress windows and the news session, wired to the
// wizard's controls.

#include <QObject>
#include <memory>

#include "import/import_source.h"

namespace kestrom::net {
class NntpClient;
}  // namespace kestrom::net

namespace kestrom::import {

class NewsProgressWindows;
class NewsSession;

class NewsImportSource final : public QObject, public ImportSource {
    Q_OBJECT

public:
    NewsImportSource();
    ~NewsImportSource() override;

    void Attach(frmImport& form) override;
    bool LeavePage(int oldPage, int newPage) override;
    bool PreparePage(int page) override;
    void StartResults() override;
    void Run() override;
    void NetTimer() override;
    bool Busy() const override;
    bool Unload() override;

    // The news component (a test shortens its time-out) and the session.
    net::NntpClient& client() const { return *client_; }
    NewsSession& session() const { return *session_; }

private:
    class Pages;
    // lstImport(0): the chosen-group order follows the selection.
    void lstImport_SelectionChanged();
    // txtImport(1): the first group that begins with the text becomes the
    // current entry.
    void txtImport_Change();
    void startHarvest();

    std::unique_ptr<net::NntpClient> client_;
    std::unique_ptr<NewsProgressWindows> progress_;
    std::unique_ptr<Pages> pages_;
    std::unique_ptr<NewsSession> session_;  // last: it goes first
    // The harvest of the results page started and has not ended.
    bool harvesting_ = false;
};

}  // namespace kestrom::import
