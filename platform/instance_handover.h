#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace kestrom {

// How a second start of the program hands its turn to the one running on
// the same data folder, which then comes to the front: a local socket in
// the user's runtime folder, named after the data folder.
class InstanceHandover : public QObject {
    Q_OBJECT
public:
    explicit InstanceHandover(const QString& dataFolder, QObject* parent = nullptr);
    ~InstanceHandover() override;

    QString socketPath() const { return path_; }

    // In the running program, which holds the instance lock: any socket
    // left there is a dead program's. False when it cannot be opened.
    bool listen();
    // In a second start: asks the running program to come forward, and
    // says by `answered` whether it did within the time. Once per object.
    void handTurn(int timeoutMs = 1000);

Q_SIGNALS:
    // A second start asked for the running program.
    void turnHandedOver();
    // The end of handTurn: true once the running program answered.
    void answered(bool cameForward);

private:
    void serve(QLocalSocket* socket);
    void tryToConnect();
    void endAsking(bool cameForward);

    QString path_;
    QLocalServer* server_ = nullptr;
    QLocalSocket* asking_ = nullptr;
    QTimer* deadline_ = nullptr;
    QByteArray answer_;
};

}  // namespace kestrom
