#pragma once

// A real directory (OpenLDAP's slapd) on loopback with its own slapd.conf,
// the mdb backend and the suite's certificate: ldap:// with StartTLS on
// port(), ldaps:// on tlsPort(). Below kSuffix it holds:
//
//   cn=reader         a simple bind (kReader, kReaderPassword)
//   cn=strict         a simple bind whose searches the indexes do not
//                     narrow are refused (adminLimitExceeded)
//   cn=limited        a simple bind whose searches end with
//                     sizeLimitExceeded after kLimitedEntries entries
//   ou=people         Ann One       mail ann@example.org, description "a*b"
//                     Bob Several   mail bob@example.org, bob@example.net,
//                                   bob.b@example.com, description "aXb"
//                     Cy Without    no mail
//                     Dee Odd       mail dee@example.org, zoë@example.org,
//                                   one of 1500 bytes, one with a NUL, one
//                                   that is no UTF-8
//                     Eve Literal   mail eve@example.org, description
//                                   kLiteral (every filter special, NUL too)
//                     Fay Hidden    mail fay@example.org that searches may
//                                   test but not read
//   ou=elsewhere      a referral to this server's own ou=people
//   ou=crowd          Options::crowd people uid=cN, mail cN@crowd.example
//
// Runs as the user that starts it (root in CI); stopped by its PID.

#include <QString>

#include "tests/servers/server_process.h"

namespace kestrom::test::servers {

class SlapdServer {
public:
    static inline const QString kSuffix = QStringLiteral("dc=kestrom,dc=test");
    static inline const QString kPeople = QStringLiteral("ou=people,dc=kestrom,dc=test");
    static inline const QString kCrowd = QStringLiteral("ou=crowd,dc=kestrom,dc=test");
    static inline const QString kElsewhere = QStringLiteral("ou=elsewhere,dc=kestrom,dc=test");
    static inline const QString kReader = QStringLiteral("cn=reader,dc=kestrom,dc=test");
    static inline const QString kReaderPassword = QStringLiteral("Dir-Secret 7");
    static inline const QString kStrict = QStringLiteral("cn=strict,dc=kestrom,dc=test");
    static inline const QString kStrictPassword = QStringLiteral("Strict-Secret 8");
    static inline const QString kLimited = QStringLiteral("cn=limited,dc=kestrom,dc=test");
    static inline const QString kLimitedPassword = QStringLiteral("Limited-Secret 9");
    static constexpr int kLimitedEntries = 1500;
    static inline const QString kLiteral = QStringLiteral("st*r (x)\\y") + QChar(0) + u'z';

    struct Options {
        bool tls = true;  // false: no certificate, so StartTLS is refused and no ldaps://
        int crowd = 0;
    };

    explicit SlapdServer(Options options);
    SlapdServer() : SlapdServer(Options{}) {}
    ~SlapdServer();
    SlapdServer(const SlapdServer&) = delete;
    SlapdServer& operator=(const SlapdServer&) = delete;

    bool isRunning() const { return running_ && process_.isRunning(); }
    // Why it did not start, or what slapd wrote.
    QString output() { return error_ + process_.output(); }
    quint16 port() const { return port_; }
    quint16 tlsPort() const { return tlsPort_; }
    QString certificate() const { return certificate_.certificate; }
    qint64 pid() const { return process_.pid(); }
    void stop();

private:
    bool load(const Options& options);
    // Waits for the PID file slapd writes once its ports are bound; false
    // when slapd ended first.
    bool hasBound();

    ServerFolder folder_;
    Certificate certificate_;
    ServerProcess process_;
    quint16 port_ = 0, tlsPort_ = 0;
    bool running_ = false;
    QString error_;
};

}  // namespace kestrom::test::servers
