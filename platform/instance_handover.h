#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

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
    // In a second start: asks the running program to come forward; true
    // once it answered, false when it did not within the time.
    bool handTurn(int timeoutMs = 1000) const;

Q_SIGNALS:
    // A second start asked for the running program.
    void turnHandedOver();

private:
    void serve(QLocalSocket* socket);

    QString path_;
    QLocalServer* server_ = nullptr;
};

}  // namespace kestrom
