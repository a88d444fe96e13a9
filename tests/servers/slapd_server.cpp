/*
 * Builds a small directory as LDIF, loads it into a fresh mdb database with slapadd, then runs
 * slapd over it in the foreground. The constructor does all of this: it makes the certificate
 * once, then for each attempt picks ports, has load() write the configuration and entries, starts
 * the process and waits until it has bound. The load comes before the start because slapadd works
 * on the database files directly, with no server running on them. Failures leave running_ false
 * and the reason in error_.
 */
#include "tests/servers/slapd_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace kestrom::test::servers {

namespace {

const QString kSlapd = QStringLiteral("/usr/sbin/slapd");
const QString kSlapadd = QStringLiteral("/usr/sbin/slapadd");

// LDIF marks a base64 value with "::". Values that are not plain ASCII, or hold a NUL, can only be
// written that way.
QByteArray Base64(const QByteArray& value) { return value.toBase64(); }

// The surname is what follows the first space: "Ann One" gives "One", and a name without a space
// is used whole. The text in more must end with a line end, so that the last '\n' makes the blank
// line that closes the entry.
QByteArray Person(const QByteArray& cn, const QByteArray& more) {
    return "dn: cn=" + cn + ",ou=people,dc=kestrom,dc=test\nobjectClass: inetOrgPerson\ncn: " + cn +
           "\nsn: " + cn.mid(cn.indexOf(' ') + 1) + '\n' + more + '\n';
}

QByteArray Login(const QByteArray& cn, const QString& password) {
    return "dn: cn=" + cn +
           ",dc=kestrom,dc=test\nobjectClass: organizationalRole\n"
           "objectClass: simpleSecurityObject\ncn: " +
           cn + "\nuserPassword:: " + Base64(password.toUtf8()) + "\n\n";
}

// Parents come before their children, as slapadd adds entries in file order. The referral holds
// the port, so this text is valid for one attempt only.
QByteArray Entries(quint16 port) {
    QByteArray ldif =
        "dn: dc=kestrom,dc=test\nobjectClass: dcObject\nobjectClass: organization\n"
        "o: Kestrom test\ndc: kestrom\n\n" +
        Login("reader", SlapdServer::kReaderPassword) +
        Login("strict", SlapdServer::kStrictPassword) +
        Login("limited", SlapdServer::kLimitedPassword) +
        "dn: ou=people,dc=kestrom,dc=test\nobjectClass: organizationalUnit\nou: people\n\n";
    ldif += Person("Ann One", "mail: ann@example.org\ndescription: a*b\n");
    ldif += Person("Bob Several",
                   "mail: bob@example.org\nmail: bob@example.net\nmail: bob.b@example.com\n"
                   "description: aXb\n");
    ldif += Person("Cy Without", "description: no address\n");
    // Five mail values. The explicit length 16 (3 + 1 + 12) keeps the bytes after the NUL, where a
    // plain literal would end. The literal after \xfe is split because the letters d and e are hex
    // digits and would be read as part of the escape.
    ldif += Person(
        "Dee Odd",
        "mail: dee@example.org\nmail:: " + Base64(QStringLiteral("zoë@example.org").toUtf8()) +
            "\nmail: " + QByteArray(1500, 'd') +
            "@example.org\nmail:: " + Base64(QByteArray("dee\0@example.org", 16)) + "\nmail:: " +
            Base64("\xff\xfe"
                   "dee@example.org") +
            '\n');
    ldif += Person("Eve Literal", "mail: eve@example.org\ndescription:: " +
                                      Base64(SlapdServer::kLiteral.toUtf8()) + '\n');
    ldif += Person("Fay Hidden", "mail: fay@example.org\n");
    ldif +=
        "dn: ou=elsewhere,dc=kestrom,dc=test\nobjectClass: referral\n"
        "objectClass: extensibleObject\nou: elsewhere\nref: ldap://127.0.0.1:" +
        QByteArray::number(port) + "/ou=people,dc=kestrom,dc=test\n\n";
    return ldif;
}

// With a crowd of 0 not even ou=crowd exists. A crowd of 3 gives c0, c1 and c2.
bool WriteCrowd(QFile& file, int crowd) {
    if (crowd <= 0) return true;
    QByteArray chunk =
        "dn: ou=crowd,dc=kestrom,dc=test\nobjectClass: organizationalUnit\n"
        "ou: crowd\n\n";
    for (int i = 0; i < crowd; ++i) {
        const QByteArray n = QByteArray::number(i);
        chunk += "dn: uid=c" + n +
                 ",ou=crowd,dc=kestrom,dc=test\nobjectClass: inetOrgPerson\nuid: c" + n +
                 "\ncn: Crowd " + n + "\nsn: Crowd\nmail: c" + n + "@crowd.example\n\n";
        // Written out whenever it passes 1 MiB, so memory use stays flat however large the crowd
        // is.
        if (chunk.size() > (1 << 20)) {
            if (file.write(chunk) != chunk.size()) return false;
            chunk.clear();
        }
    }
    // Writes the rest; if the loop has just emptied the chunk, 0 bytes written equals size 0 and
    // counts as success.
    return file.write(chunk) == chunk.size();
}

}  // namespace

SlapdServer::SlapdServer(Options options) {
    if (!folder_.isValid()) {
        error_ = QStringLiteral("no folder for slapd\n");
        return;
    }
    if (options.tls) {
        certificate_ = MakeCertificate(folder_.path());
        if (certificate_.certificate.isEmpty()) {
            error_ = QStringLiteral("openssl made no certificate\n");
            return;
        }
    }
    // A port free when asked may be taken by another suite's server before
    // slapd binds it; slapd then ends before it writes its PID file, and the
    // directory is loaded again for new ports.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
        port_ = FreePort();
        tlsPort_ = options.tls ? FreePort() : 0;
        // A failed load ends the construction at once, as does a program that cannot be started;
        // only a slapd that did not come up leads to another attempt.
        if (!load(options)) return;
        QString listeners = QStringLiteral("ldap://127.0.0.1:%1/").arg(port_);
        if (options.tls) listeners += QStringLiteral(" ldaps://127.0.0.1:%1/").arg(tlsPort_);
        // -d keeps slapd in the foreground, so its PID is the one started.
        if (!process_.start(
                kSlapd,
                {QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("-f"),
                 folder_.file(QStringLiteral("slapd.conf")), QStringLiteral("-h"), listeners})) {
            error_ = QStringLiteral("slapd did not start\n");
            return;
        }
        // The order matters: a foreign server holding the port would satisfy WaitForPort() too, so
        // hasBound() first proves that this slapd is the one listening.
        running_ = hasBound() && WaitForPort(port_) && (!options.tls || WaitForPort(tlsPort_));
    }
}

bool SlapdServer::hasBound() {
    const QString pidFile = folder_.file(QStringLiteral("slapd.pid"));
    QDeadlineTimer deadline(10000);
    while (IsRunning(pid()) && !deadline.hasExpired()) {
        QFile file(pidFile);
        // An empty or half-written file does not parse to the right PID, so the loop simply looks
        // again.
        if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().toLongLong() == pid()) {
            return true;
        }
        QThread::msleep(10);
    }
    // Keeps what slapd wrote in this attempt, and stops a slapd that is still alive but ran out of
    // time, before the next attempt reloads its database folder.
    error_ += process_.output();
    process_.stop();
    return false;
}

SlapdServer::~SlapdServer() { stop(); }

void SlapdServer::stop() {
    process_.stop();
    running_ = false;
}

// Starts from an empty database folder, since an earlier attempt may have filled it with the same
// entries. In the configuration the order of the access rules counts: slapd applies the first one
// that matches, so those for userPassword and for the hidden mail must stand before the general
// read rule.
bool SlapdServer::load(const Options& options) {
    const QString db = folder_.file(QStringLiteral("db"));
    QDir(db).removeRecursively();
    QFile::remove(folder_.file(QStringLiteral("slapd.pid")));
    QDir().mkpath(db);
    QString tls;
    // Without TLS the text stays empty and %2 adds no line to the configuration.
    if (options.tls) {
        tls = QStringLiteral("TLSCertificateFile %1\nTLSCertificateKeyFile %2\n")
                  .arg(certificate_.certificate, certificate_.key);
    }
    // The size limit is 500 entries unless set, and it bounds a paged
    // search as a whole too.
    const QString conf =
        QStringLiteral(
            "include /etc/ldap/schema/core.schema\n"
            "include /etc/ldap/schema/cosine.schema\n"
            "include /etc/ldap/schema/inetorgperson.schema\n"
            "modulepath /usr/lib/ldap\n"
            "moduleload back_mdb\n"
            "pidfile %1/slapd.pid\n"
            "argsfile %1/slapd.args\n"
            "%2"
            "sizelimit unlimited\n"
            "database mdb\n"
            "suffix \"dc=kestrom,dc=test\"\n"
            "rootdn \"cn=admin,dc=kestrom,dc=test\"\n"
            "directory %3\n"
            "maxsize 17179869184\n"
            "index objectClass eq\n"
            "index mail eq,pres,sub\n"
            "limits dn.exact=\"cn=strict,dc=kestrom,dc=test\" size.unchecked=5\n"
            "limits dn.exact=\"cn=limited,dc=kestrom,dc=test\" size=%4\n"
            "access to attrs=userPassword by anonymous auth by * none\n"
            "access to dn.exact=\"cn=Fay Hidden,ou=people,dc=kestrom,dc=test\" attrs=mail"
            " by * search\n"
            "access to * by * read\n")
            .arg(folder_.path(), tls, db)
            .arg(kLimitedEntries);
    const QString confFile = folder_.file(QStringLiteral("slapd.conf"));
    const QString ldifFile = folder_.file(QStringLiteral("entries.ldif"));
    if (!WriteFile(confFile, conf.toUtf8())) {
        error_ = QStringLiteral("cannot write slapd.conf\n");
        return false;
    }
    QFile ldif(ldifFile);
    // The crowd goes into the same open file, after the suffix entry it hangs below.
    if (!ldif.open(QIODevice::WriteOnly) || ldif.write(Entries(port_)) < 0 ||
        !WriteCrowd(ldif, options.crowd)) {
        error_ = QStringLiteral("cannot write the entries\n");
        return false;
    }
    // Flushes Qt's buffer; slapadd is another process and would otherwise find the end of the file
    // missing.
    ldif.close();
    // slapadd checks no value's syntax: the odd values go in as they are.
    QProcess slapadd;
    slapadd.setProcessChannelMode(QProcess::MergedChannels);
    slapadd.start(kSlapadd, {QStringLiteral("-q"), QStringLiteral("-f"), confFile,
                             QStringLiteral("-l"), ldifFile});
    // No time limit, as a large crowd can take long to load. A slapadd that could not start,
    // crashed or gave a nonzero exit code counts as failed.
    const bool added = slapadd.waitForFinished(-1) &&
                       slapadd.exitStatus() == QProcess::NormalExit && slapadd.exitCode() == 0;
    // Removed on success and failure alike; with a large crowd the file is big, and slapd reads
    // only the database.
    QFile::remove(ldifFile);
    if (!added) {
        error_ = QStringLiteral("slapadd failed: ") + QString::fromLocal8Bit(slapadd.readAll());
        return false;
    }
    return true;
}

}  // namespace kestrom::test::servers
