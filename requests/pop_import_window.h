#pragma once

// The download window of remove and unsubscribe requests: its timer gives
// the download its commands, and it closes when the download has ended,
// after the box that says how.

#include <QDialog>
#include <functional>
#include <memory>

#include "net/mail_transport.h"
#include "platform/ports.h"
#include "requests/pop_download.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace kestrom::config {
class ConfigStore;
}  // namespace kestrom::config

namespace kestrom::database {
struct Databases;
}  // namespace kestrom::database

namespace kestrom::requests {

class BounceJudge;
class BounceRecorder;
class RemoveRequestJudge;

// What the download window reads: requests, or the bounce mailbox.
enum class PopImportKind { Requests, Bounces };

// What the request windows work with.
struct RequestsContext {
    database::Databases& dbs;
    config::ConfigStore& store;
    Ports ports;
    std::function<std::unique_ptr<net::MailTransport>()> makeTransport;
};

class frmPopImport : public QDialog {
    Q_OBJECT

public:
    // RequestTarget: "Remove" for global requests, otherwise the
    // subscription list whose unsubscribe requests are read; unused for
    // bounces.
    frmPopImport(RequestsContext context, QString RequestTarget, QWidget* owner,
                 PopImportKind kind = PopImportKind::Requests);
    ~frmPopImport() override;

protected:
    // Escape and the close box stop the download; the server keeps every
    // message.
    void reject() override;

private:
    void Form_Load();
    void tmrPop_Timer();
    void StartDownload();
    int StartBounces();
    void BouncesEnded();
    void TimerFailure(int number);
    void Ended(const DownloadOutcome& outcome);
    void Unload(int result);

    RequestsContext context_;
    QString RequestTarget;
    QLabel* vsePop = nullptr;
    QLabel* imgPop = nullptr;
    QProgressBar* pbPop = nullptr;
    QTimer* tmrPop = nullptr;
    PopDownload* download_ = nullptr;
    PopImportKind kind_;
    std::unique_ptr<RemoveRequestJudge> judge_;
    std::unique_ptr<BounceRecorder> bounceStore_;
    std::unique_ptr<BounceJudge> bounceJudge_;
    bool started_ = false;
};

// The List Manager's "Import bounces": the download window, modal.
void ImportBounces(RequestsContext context, QWidget* mainWindow);

}  // namespace kestrom::requests
