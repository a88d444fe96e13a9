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

class RemoveRequestJudge;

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
    // subscription list whose unsubscribe requests are read.
    frmPopImport(RequestsContext context, QString RequestTarget, QWidget* owner);
    ~frmPopImport() override;

protected:
    // Escape and the close box stop the download; the server keeps every
    // message.
    void reject() override;

private:
    void Form_Load();
    void tmrPop_Timer();
    void StartDownload();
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
    std::unique_ptr<RemoveRequestJudge> judge_;
    bool started_ = false;
};

}  // namespace kestrom::requests
