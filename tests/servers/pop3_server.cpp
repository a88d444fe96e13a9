/*
 * Runs a private dovecot over a Maildir that the tests fill and read back directly as files. The
 * constructor does the whole setup in order: certificate, ports, mail folders, user file,
 * configuration, process; an early return leaves running_ false. setMessages() and messages() work
 * on the files without speaking POP3, so what a client deleted shows up as a missing file.
 */
#include "tests/servers/pop3_server.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace kestrom::test::servers {

namespace {

// The user and group numbers in the passwd-file line below must stay equal to this.
constexpr uid_t kNobody = 65534;

QByteArray CrLf(QByteArray text) {
    // Going through bare LF first keeps an existing CR LF from gaining a second CR: "a\r\nb\n"
    // becomes "a\nb\n", then "a\r\nb\r\n".
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    return text;
}

void GiveToNobody(const QString& path) {
    if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0) {
        // Not root: the files are ours already, as dovecot then runs as us.
    }
}

}  // namespace

Pop3Server::Pop3Server() {
    if (!folder_.isValid()) return;
    certificate_ = MakeCertificate(folder_.path());
    if (certificate_.certificate.isEmpty()) return;
    port_ = FreePort();
    tlsPort_ = FreePort();
    const QString home = folder_.file(QStringLiteral("home"));
    for (const char* sub : {"cur", "new", "tmp"}) {
        QDir().mkpath(home + QStringLiteral("/Maildir/") + QString::fromLatin1(sub));
    }
    // The directories were made by the test's user, and dovecot handles this mail as 65534, so
    // each level is handed over, not just the innermost.
    for (const QString& path :
         {home, home + QStringLiteral("/Maildir"), home + QStringLiteral("/Maildir/cur"),
          home + QStringLiteral("/Maildir/new"), home + QStringLiteral("/Maildir/tmp")}) {
        GiveToNobody(path);
    }
    const QString users = folder_.file(QStringLiteral("users"));
    // The fields are user, password, uid, gid, an empty comment, home, and empty shell and extra
    // fields. Both passdb and userdb read this file, and the home is what "~" in mail_location
    // stands for.
    WriteFile(users, (kUser + QStringLiteral(":{PLAIN}") + kPassword +
                      QStringLiteral(":65534:65534::") + home + QStringLiteral("::\n"))
                         .toUtf8());
    const QString conf = folder_.file(QStringLiteral("dovecot.conf"));
    // The arguments fill the numbered marks from the lowest up, so their order below matters; %u
    // has no number and is left for dovecot. "<" before a path makes dovecot read the file's
    // contents. Plain-text login is allowed before STLS, and the zero failure delay together with
    // the closed penalty socket keeps refused logins from being slowed down.
    const QString text = QStringLiteral(
                             "instance_name = kestrom-pop3-%1\n"
                             "base_dir = %2/run\n"
                             "state_dir = %2/state\n"
                             "log_path = /dev/stderr\n"
                             "protocols = pop3\n"
                             "listen = 127.0.0.1\n"
                             "ssl = yes\n"
                             "ssl_cert = <%3\n"
                             "ssl_key = <%4\n"
                             "disable_plaintext_auth = no\n"
                             "auth_mechanisms = plain login\n"
                             "auth_failure_delay = 0\n"
                             "mail_location = maildir:~/Maildir\n"
                             "first_valid_uid = 1\n"
                             "passdb {\n  driver = passwd-file\n"
                             "  args = scheme=PLAIN username_format=%u %5\n}\n"
                             "userdb {\n  driver = passwd-file\n"
                             "  args = username_format=%u %5\n}\n"
                             "service pop3-login {\n"
                             "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = %6\n  }\n"
                             "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = %7\n"
                             "    ssl = yes\n  }\n}\n"
                             "service anvil {\n  unix_listener anvil-auth-penalty {\n"
                             "    mode = 0\n  }\n}\n")
                             .arg(port_)
                             .arg(folder_.path(), certificate_.certificate, certificate_.key, users)
                             .arg(port_)
                             .arg(tlsPort_);
    WriteFile(conf, text.toUtf8());
    QDir().mkpath(folder_.file(QStringLiteral("run")));
    QDir().mkpath(folder_.file(QStringLiteral("state")));
    // -F keeps dovecot in the foreground, so process_ holds the master process itself and can stop
    // it.
    if (!process_.start(QStringLiteral("/usr/sbin/dovecot"),
                        {QStringLiteral("-F"), QStringLiteral("-c"), conf})) {
        return;
    }
    // Both listeners must answer before the server counts as running.
    running_ = WaitForPort(port_) && WaitForPort(tlsPort_);
}

Pop3Server::~Pop3Server() {
    process_.stop();
    WaitForPortFree(port_, 3000);
}

QString Pop3Server::maildir() const { return folder_.file(QStringLiteral("home/Maildir")); }

void Pop3Server::setMessages(const QList<QByteArray>& list) {
    for (const char* sub : {"cur", "new"}) {
        QDir dir(maildir() + u'/' + QString::fromLatin1(sub));
        for (const QString& name : dir.entryList(QDir::Files)) dir.remove(name);
    }
    // dovecot's own files still describe the deleted messages; without them it numbers the mailbox
    // afresh from what is in the folders.
    QFile::remove(maildir() + QStringLiteral("/dovecot-uidlist"));
    for (const QString& name : QDir(maildir()).entryList({QStringLiteral("dovecot*")}, QDir::Files))
        QFile::remove(maildir() + u'/' + name);
    // Message 2 becomes new/1000000002.M2P1.kestrom. The leading number keeps ten digits, so
    // sorting by text gives the order of the list.
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Maildir names sort by their leading time; the index keeps the order.
        const QString path =
            maildir() + QStringLiteral("/new/%1.M%2P1.kestrom").arg(1000000000 + i).arg(i);
        WriteFile(path, CrLf(list[i]));
        GiveToNobody(path);
    }
}

QList<QByteArray> Pop3Server::messages() const {
    QStringList paths;
    for (const char* sub : {"cur", "new"}) {
        const QString folder = maildir() + u'/' + QString::fromLatin1(sub);
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            paths << folder + u'/' + name;
    }
    // dovecot moves messages from new to cur and may add flags to the name, so whole paths would
    // put all of cur first. The bare names restore the order of setMessages(). The contents come
    // back with CR LF line ends, whatever was passed in.
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    QList<QByteArray> out;
    for (const QString& path : paths) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) out << f.readAll();
    }
    return out;
}

}  // namespace kestrom::test::servers
