/*
 * Builds a complete INN installation in a private folder, runs it as the user news, and fills it
 * with groups and articles for tests. Starting first copies the system configuration and rewrites
 * it for free loopback ports and private paths, then launches innd and, after its port answers, a
 * separate TLS reader. Administration goes through INN's own tools with INNCONF pointing at the
 * private inn.conf, while articles go in over NNTP as a client would send them. One instance is
 * shared by the tests of an executable and torn down by a GoogleTest environment.
 */
#include "tests/servers/nntp_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QThread>

namespace kestrom::test::servers {

namespace {

const QString kBin = QStringLiteral("/usr/lib/news/bin");
const QString kSystemConfig = QStringLiteral("/etc/news");

// Copies hidden files too and stops at the first failure. The part of the path after from keeps
// its leading slash, so with from "/etc/news" the file "/etc/news/a/b" lands at to + "/a/b".
// QFile::copy does not overwrite, so the target should be a fresh folder.
bool CopyTree(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// Sets each key of inn.conf, replacing the line that names it (commented
// out or not) or adding one.
bool SetConfigValues(const QString& path, const QMap<QString, QString>& values) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    file.close();
    // Captures the key with or without a leading "#": both "port: 119" and "#port: 119" give
    // "port". A prose comment that happens to match stays as it is unless its word is one of the
    // keys being set.
    static const QRegularExpression key(QStringLiteral(R"(^\s*#?\s*([a-z0-9]+):)"));
    QStringList out;
    QSet<QString> done;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = key.match(line);
        if (m.hasMatch() && values.contains(m.captured(1))) {
            const QString name = m.captured(1);
            // The first line naming a key takes the new value and later ones are dropped, so the
            // key ends up in the file once.
            if (!done.contains(name)) out << name + QStringLiteral(": ") + values[name];
            done.insert(name);
            continue;
        }
        out << line;
    }
    // Keys that no line named are added at the end.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!done.contains(it.key())) out << it.key() + QStringLiteral(": ") + it.value();
    }
    return WriteFile(path, out.join(u'\n').toUtf8() + '\n');
}

// Sets ok only for a program that started, ended by itself within 30 seconds and returned 0.
// Standard error is merged into the returned text, so a failure can be reported with the program's
// own words.
QString Run(const QString& program, const QStringList& arguments, bool* ok) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    *ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAll());
}

// Returns the line with its line ending, or nothing when no data comes for five seconds or the
// connection closes. Callers compare the status code with startsWith(), so an empty answer counts
// as a refusal.
QByteArray ReadLine(QTcpSocket& socket) {
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(5000)) return {};
    }
    return socket.readLine();
}

}  // namespace

InnServer::~InnServer() { stop(); }

QString InnServer::configFile() const { return folder_->file(QStringLiteral("etc/inn.conf")); }

// Drops from root to news with setpriv, and lets env set INNCONF so that the tool works on the
// private server and not the machine's. The tool's output replaces error_ only when it fails.
bool InnServer::runAsNews(const QStringList& command) {
    bool ok = false;
    const QString output =
        Run(QStringLiteral("setpriv"),
            QStringList{QStringLiteral("--reuid=news"), QStringLiteral("--regid=news"),
                        QStringLiteral("--init-groups"), QStringLiteral("env"),
                        QStringLiteral("INNCONF=") + configFile()} +
                command,
            &ok);
    if (!ok) error_ = command.join(u' ') + QStringLiteral(": ") + output;
    return ok;
}

// Lays out the folder as root and then hands it to news. The steps depend on each other: the
// certificate and ports come before inn.conf, which names them, and makedbz comes last because it
// runs as news and writes to the database folder.
bool InnServer::prepare() {
    if (::geteuid() != 0) {
        error_ = QStringLiteral("The INN test server needs root: INN runs as the user news.");
        return false;
    }
    if (!QFile::exists(kBin + QStringLiteral("/innd"))) {
        error_ = QStringLiteral("INN is not installed (Debian package inn2; ./dev.sh test).");
        return false;
    }
    // Each preparation gets a new folder, so no articles or history carry over from an earlier
    // run.
    folder_ = std::make_unique<ServerFolder>();
    if (!folder_->isValid()) {
        error_ = QStringLiteral("No folder for the server.");
        return false;
    }
    const QString root = folder_->path();
    const QString etc = root + QStringLiteral("/etc");
    if (!CopyTree(kSystemConfig, etc)) {
        error_ = QStringLiteral("Could not copy ") + kSystemConfig;
        return false;
    }
    for (const char* sub : {"db", "run", "log", "http", "spool/articles", "spool/overview",
                            "spool/incoming/tmp", "spool/outgoing", "spool/archive"}) {
        QDir().mkpath(root + u'/' + QString::fromLatin1(sub));
    }
    const Certificate cert = MakeCertificate(root);
    if (cert.certificate.isEmpty()) {
        error_ = QStringLiteral("openssl could not make a certificate.");
        return false;
    }
    certificate_ = cert.certificate;

    // Nothing has bound the first port yet, so the second search may return the same number; the
    // loop asks again until the two differ.
    port_ = FreePort();
    tlsPort_ = FreePort();
    while (tlsPort_ == port_) tlsPort_ = FreePort();
    const QString port = QString::number(port_);
    // The paths for data, logs and spool lead into the private folder. The port is given twice
    // because nnrpd hands posted articles to innd over nnrpdpostport, which has to be the port
    // innd really listens on.
    const QMap<QString, QString> values = {
        {QStringLiteral("domain"), QStringLiteral("localdomain")},
        {QStringLiteral("pathhost"), QStringLiteral("kestrom.test")},
        {QStringLiteral("port"), port},
        {QStringLiteral("nnrpdpostport"), port},
        {QStringLiteral("bindaddress"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("pathetc"), etc},
        {QStringLiteral("pathfilter"), etc + QStringLiteral("/filter")},
        {QStringLiteral("pathdb"), root + QStringLiteral("/db")},
        {QStringLiteral("pathrun"), root + QStringLiteral("/run")},
        {QStringLiteral("pathlog"), root + QStringLiteral("/log")},
        {QStringLiteral("pathhttp"), root + QStringLiteral("/http")},
        {QStringLiteral("pathspool"), root + QStringLiteral("/spool")},
        {QStringLiteral("patharticles"), root + QStringLiteral("/spool/articles")},
        {QStringLiteral("pathoverview"), root + QStringLiteral("/spool/overview")},
        {QStringLiteral("pathincoming"), root + QStringLiteral("/spool/incoming")},
        {QStringLiteral("pathtmp"), root + QStringLiteral("/spool/incoming/tmp")},
        {QStringLiteral("pathoutgoing"), root + QStringLiteral("/spool/outgoing")},
        {QStringLiteral("patharchive"), root + QStringLiteral("/spool/archive")},
        {QStringLiteral("artcutoff"), QStringLiteral("0")},
        {QStringLiteral("pgpverify"), QStringLiteral("false")},
        {QStringLiteral("doinnwatch"), QStringLiteral("false")},
        {QStringLiteral("status"), QStringLiteral("0")},
        {QStringLiteral("timer"), QStringLiteral("0")},
        // A busy test machine must not make the readers refuse.
        {QStringLiteral("nnrpdloadlimit"), QStringLiteral("0")},
        {QStringLiteral("tlscertfile"), cert.certificate},
        {QStringLiteral("tlskeyfile"), cert.key},
    };
    // From here ok carries the first failure along: once it is false, the later writes are skipped
    // and a single message covers them.
    bool ok = SetConfigValues(configFile(), values);
    // No feeding peers: the default one for localhost would take the tests'
    // connections as a feed instead of a reader.
    ok = ok && WriteFile(etc + QStringLiteral("/incoming.conf"), "");
    // ME stands for this server itself; with no other entry, articles are not passed on to other
    // sites.
    ok = ok && WriteFile(etc + QStringLiteral("/newsfeeds"), "ME:*::\n");
    // Rules for readers that come through innd: a loopback client gets an identity without logging
    // in, and may read and post everywhere but in junk and the control groups.
    ok = ok && WriteFile(etc + QStringLiteral("/readers.conf"),
                         "auth \"local\" {\n"
                         "    hosts: \"127.0.0.1, localhost, ::1\"\n"
                         "    default: \"<localhost>\"\n"
                         "}\n"
                         "access \"local\" {\n"
                         "    users: \"<localhost>\"\n"
                         "    newsgroups: \"*,!junk,!control,!control.*\"\n"
                         "    access: RPA\n"
                         "}\n");
    // Hashes the password with SHA-512 crypt, the form ckpasswd can check. The output ends in a
    // newline, which trimmed() removes because the entry must be a single "name:hash" line.
    bool hashed = false;
    const QString hash =
        Run(QStringLiteral("openssl"),
            {QStringLiteral("passwd"), QStringLiteral("-6"), kReaderPassword}, &hashed)
            .trimmed();
    ok = ok && hashed &&
         WriteFile(etc + QStringLiteral("/passwd.readers"),
                   (kReader + u':' + hash + u'\n').toUtf8());
    // Rules for the TLS reader, which is told to use this file by its -c option. Unlike the plain
    // rules there is no default identity, so a client has none until ckpasswd accepts its name and
    // password.
    ok = ok && WriteFile(etc + QStringLiteral("/readers-secure.conf"),
                         "auth \"users\" {\n"
                         "    auth: \"ckpasswd -f " +
                             (etc + QStringLiteral("/passwd.readers")).toUtf8() +
                             "\"\n"
                             "}\n"
                             "access \"users\" {\n"
                             "    users: \"" +
                             kReader.toUtf8() +
                             "\"\n"
                             "    newsgroups: \"*,!junk,!control,!control.*\"\n"
                             "    access: RPA\n"
                             "}\n");
    // Each line holds a group, its highest and lowest article numbers and a posting flag. High 0
    // with low 1 means empty, so the first article gets number 1; "n" forbids local posting. The
    // tests' own groups are added later by newGroup().
    ok = ok && WriteFile(root + QStringLiteral("/db/active"),
                         "control 0000000000 0000000001 n\n"
                         "control.cancel 0000000000 0000000001 n\n"
                         "junk 0000000000 0000000001 n\n");
    // These start empty but have to exist; makedbz below builds its index from the history file.
    for (const char* name : {"newsgroups", "active.times", "history"}) {
        ok = ok && WriteFile(root + QStringLiteral("/db/") + QString::fromLatin1(name), "");
    }
    if (!ok) {
        error_ = QStringLiteral("Could not write the server's configuration.");
        return false;
    }
    // The files so far were written by root. The change of owner comes after the last of them,
    // since the servers and makedbz run as news and must be able to write here.
    bool owned = false;
    const QString chown = Run(QStringLiteral("chown"),
                              {QStringLiteral("-R"), QStringLiteral("news:news"), root}, &owned);
    if (!owned) {
        error_ = chown;
        return false;
    }
    // nnrpd takes only a private key that others cannot read.
    QFile::setPermissions(cert.key, QFile::ReadOwner | QFile::WriteOwner);
    return runAsNews(
        {kBin + QStringLiteral("/makedbz"), QStringLiteral("-i"), QStringLiteral("-o")});
}

bool InnServer::start() {
    error_.clear();
    // Calling this on a running server changes nothing, so its ports, folder and articles stay
    // valid.
    if (isRunning()) return true;
    if (!prepare()) return false;
    // The servers run under a host name of their own that /etc/hosts
    // resolves: they look their host name up for every reader, and the
    // machine's own name may wait on a name server that is not there.
    const QStringList asNews = {QStringLiteral("--uts"),
                                QStringLiteral("sh"),
                                QStringLiteral("-c"),
                                QStringLiteral("hostname localhost && exec \"$@\""),
                                QStringLiteral("sh"),
                                QStringLiteral("setpriv"),
                                QStringLiteral("--reuid=news"),
                                QStringLiteral("--regid=news"),
                                QStringLiteral("--init-groups"),
                                QStringLiteral("env"),
                                QStringLiteral("INNCONF=") + configFile()};
    // In the sh call, the word after the script becomes $0, so "$@" starts at setpriv. The new UTS
    // namespace keeps the host name change away from the machine. Each program in the chain
    // replaces itself with the next, and -f keeps innd in the foreground, so the process started
    // here ends up being innd itself; stop() relies on that pid.
    if (!innd_.start(QStringLiteral("unshare"),
                     asNews + QStringList{kBin + QStringLiteral("/innd"), QStringLiteral("-f")}) ||
        !WaitForPort(port_)) {
        error_ = QStringLiteral("innd did not start: ") + innd_.output();
        return false;
    }
    // The second reader listens on its own port without innd in front: -D makes it accept
    // connections, -f keeps it in the foreground, and -S starts TLS before any NNTP command. It is
    // launched after innd answers, because articles posted through it go to innd.
    if (!tlsReader_.start(
            QStringLiteral("unshare"),
            asNews + QStringList{kBin + QStringLiteral("/nnrpd"), QStringLiteral("-D"),
                                 QStringLiteral("-f"), QStringLiteral("-b"),
                                 QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                 QString::number(tlsPort_), QStringLiteral("-S"),
                                 QStringLiteral("-c"), QStringLiteral("readers-secure.conf")}) ||
        !WaitForPort(tlsPort_)) {
        error_ = QStringLiteral("nnrpd did not start: ") + tlsReader_.output();
        return false;
    }
    return true;
}

// The folder goes last, because ctlinnd reads its configuration there and both servers use it
// until they end. When nothing was started, the isRunning() check keeps runAsNews() from asking a
// null folder_ for its path.
void InnServer::stop() {
    tlsReader_.stop();
    if (innd_.isRunning()) {
        // A plain SIGTERM can keep innd busy for minutes; its own shutdown is quick.
        const qint64 pid = innd_.pid();
        if (runAsNews({kBin + QStringLiteral("/ctlinnd"), QStringLiteral("-s"),
                       QStringLiteral("shutdown"), QStringLiteral("done")})) {
            // ctlinnd can return before innd has finished, so its pid is watched for up to ten
            // seconds.
            QDeadlineTimer deadline(10000);
            while (IsRunning(pid) && !deadline.hasExpired()) QThread::msleep(20);
        }
    }
    // Also covers an innd that ctlinnd could not reach or that outlasted the wait.
    innd_.stop();
    folder_.reset();
}

// Asks the running innd to add the group, so start() must have succeeded first. The flag "y"
// allows local posting, which post() needs.
bool InnServer::newGroup(const QString& name) {
    return runAsNews({kBin + QStringLiteral("/ctlinnd"), QStringLiteral("-s"),
                      QStringLiteral("newgroup"), name, QStringLiteral("y")});
}

// Opens a plain connection to port() for each article and waits for each reply before sending the
// next part.
bool InnServer::post(const QStringList& groups, const QString& from, const QString& subject,
                     const QString& body) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    // The greeting 200 means that posting is allowed; a server that lets the client only read
    // greets with 201, which fails here at once.
    if (!socket.waitForConnected(5000) || !ReadLine(socket).startsWith("200")) {
        error_ = QStringLiteral("No reader connection for POST.");
        return false;
    }
    socket.write("POST\r\n");
    // 340 is the server's go-ahead; the article must not be sent before it.
    if (!ReadLine(socket).startsWith("340")) {
        error_ = QStringLiteral("POST was refused.");
        return false;
    }
    // The empty line ends the headers. No Date or Message-ID is given, as the server adds them
    // when it takes the article.
    QByteArray article = "From: " + from.toUtf8() +
                         "\r\nNewsgroups: " + groups.join(u',').toUtf8() +
                         "\r\nSubject: " + subject.toUtf8() + "\r\n\r\n";
    for (const QString& line : body.split(u'\n')) {
        const QByteArray bytes = line.toUtf8();
        // A line that begins with a dot gets a second one, since a lone dot would end the article:
        // ".sig" goes out as "..sig", and the server takes the extra dot off again.
        article += (bytes.startsWith('.') ? "." + bytes : bytes) + "\r\n";
    }
    socket.write(article + ".\r\n");
    // The verdict on the article is read before QUIT is sent; the reply to QUIT is read too, but
    // not judged.
    const QByteArray answer = ReadLine(socket);
    socket.write("QUIT\r\n");
    ReadLine(socket);
    if (!answer.startsWith("240")) {
        error_ = QStringLiteral("The article was refused: ") + QString::fromUtf8(answer);
        return false;
    }
    return true;
}

// The groups come first because an article for a group the server does not carry is refused. Every
// article has the subject "Hello" and the default body, so posts differ only in their groups and
// sender.
bool InnServer::populate(const QStringList& groups, const std::vector<NewsPost>& posts) {
    for (const QString& group : groups) {
        if (!newGroup(group)) return false;
    }
    for (const NewsPost& p : posts) {
        if (!post(p.groups, p.from, QStringLiteral("Hello"))) return false;
    }
    return true;
}

namespace {

// A function-local static is made on first use, so it does not depend on the order in which global
// objects are set up.
std::unique_ptr<InnServer>& Shared() {
    static std::unique_ptr<InnServer> server;
    return server;
}

// Stops the shared server once every test has run.
class InnEnvironment final : public ::testing::Environment {
public:
    // Destroying the server runs its stop() while the test program is still fully alive, not
    // during the destruction of globals. If no test asked for the server, the pointer is null and
    // nothing happens.
    void TearDown() override { Shared().reset(); }
};

// Registering from a global's initialiser puts the environment in place before main() runs the
// tests, so main() needs no code for it. GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new InnEnvironment);

}  // namespace

InnServer& SharedInnServer() {
    auto& server = Shared();
    // The pointer is set even when start() fails, so a failed start is not repeated for each test:
    // later callers get the same object, with isRunning() false and the reason still in error().
    if (!server) {
        server = std::make_unique<InnServer>();
        server->start();
    }
    return *server;
}

}  // namespace kestrom::test::servers
