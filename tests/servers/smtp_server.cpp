/*
 * Runs a Python mail server as a child process and reads back what it recorded: a JSON file per
 * transaction in a records folder, with the raw data in a .eml file of the same base name. The
 * constructor makes the certificate, picks the ports and waits for the three listeners. After that
 * results reach the tests through the folder, so the reading, counting and clearing methods work
 * on its files and keep nothing in memory.
 */
#include "tests/servers/smtp_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace kestrom::test::servers {

QString SmtpTransaction::header(const QString& name) const {
    // Headers come as [name, value] pairs in an array, which keeps their order and lets a name
    // occur twice; the first match wins.
    for (const QJsonValue& h : message.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray pair = h.toArray();
        if (pair.at(0).toString().compare(name, Qt::CaseInsensitive) == 0) {
            return pair.at(1).toString();
        }
    }
    return {};
}

QStringList SmtpTransaction::rawHeaders() const {
    QStringList out;
    for (const QJsonValue& h : message.value(QStringLiteral("raw_headers")).toArray())
        out << h.toString();
    return out;
}

// An index past the end gives an empty string, because each missing JSON step turns into an empty
// value.
QString SmtpTransaction::text(int index) const {
    return message.value(QStringLiteral("texts"))
        .toArray()
        .at(index)
        .toObject()
        .value(QStringLiteral("text"))
        .toString();
}

SmtpServer::SmtpServer(bool light) {
    // Every early return leaves running_ false, so callers must ask isRunning() before they use a
    // port.
    if (!folder_.isValid()) return;
    records_ = folder_.file(QStringLiteral("records"));
    QDir().mkpath(records_);
    certificate_ = MakeCertificate(folder_.path());
    if (certificate_.certificate.isEmpty()) return;
    plain_ = FreePort();
    startTls_ = FreePort();
    tls_ = FreePort();
    QStringList args = {QStringLiteral(KESTROM_SOURCE_DIR "/tests/servers/smtp_server.py"),
                        QStringLiteral("--folder"),
                        records_,
                        QStringLiteral("--plain"),
                        QString::number(plain_),
                        QStringLiteral("--starttls"),
                        QString::number(startTls_),
                        QStringLiteral("--tls"),
                        QString::number(tls_),
                        QStringLiteral("--cert"),
                        certificate_.certificate,
                        QStringLiteral("--key"),
                        certificate_.key,
                        QStringLiteral("--user"),
                        kUser,
                        QStringLiteral("--password"),
                        kPassword};
    if (light) args << QStringLiteral("--light");
    if (!process_.start(kDebianPython, args)) return;
    running_ = WaitForPort(plain_) && WaitForPort(startTls_) && WaitForPort(tls_);
}

// The body runs before the members are destroyed, so the server is stopped while folder_ still
// exists.
SmtpServer::~SmtpServer() { process_.stop(); }

namespace {
QStringList RecordFiles(const QString& folder) {
    // The order of transactions() comes from this sort by file name, not from the number field.
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}
}  // namespace

std::vector<SmtpTransaction> SmtpServer::transactions() const {
    std::vector<SmtpTransaction> out;
    for (const QString& name : RecordFiles(records_)) {
        QFile f(records_ + u'/' + name);
        // A file that can't be opened is skipped, so the result may be shorter than
        // transactionCount().
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        SmtpTransaction t;
        t.number = o.value(QStringLiteral("number")).toInt();
        t.listener = o.value(QStringLiteral("listener")).toString();
        t.peerPort = o.value(QStringLiteral("peer")).toArray().at(1).toInt();
        t.tls = o.value(QStringLiteral("tls")).toBool();
        t.login = o.value(QStringLiteral("login")).toString();
        t.mailFrom = o.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue& m : o.value(QStringLiteral("mail_options")).toArray())
            t.mailOptions << m.toString();
        for (const QJsonValue& r : o.value(QStringLiteral("rcpt_tos")).toArray())
            t.recipients << r.toString();
        t.message = o.value(QStringLiteral("message")).toObject();
        // Chopping five characters removes ".json", so "7.json" leads to "7.eml"; without that
        // file data stays empty.
        QFile data(records_ + u'/' + name.chopped(5) + QStringLiteral(".eml"));
        if (data.open(QIODevice::ReadOnly)) t.data = data.readAll();
        out.push_back(std::move(t));
    }
    return out;
}

int SmtpServer::transactionCount() const { return static_cast<int>(RecordFiles(records_).size()); }

void SmtpServer::clear() {
    QDir dir(records_);
    // This takes the .json and .eml files alike and leaves the folder for the server to go on
    // writing into.
    for (const QString& name : dir.entryList(QDir::Files)) dir.remove(name);
}

}  // namespace kestrom::test::servers
