#pragma once

// Keys made by openssl for the tests.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrom::test {

inline QByteArray OpenSsl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    const bool done = p.waitForFinished(120000);
    EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << args.join(u' ').toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// A new private key in PEM: "RSA" of the bits, "ed25519", "EC" (P-256).
inline QString MakeKey(const QString& path, const QString& algorithm, int bits = 2048) {
    QStringList args = {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), algorithm};
    if (algorithm == QStringLiteral("RSA"))
        args << QStringLiteral("-pkeyopt") << QStringLiteral("rsa_keygen_bits:%1").arg(bits);
    if (algorithm == QStringLiteral("EC"))
        args << QStringLiteral("-pkeyopt") << QStringLiteral("ec_paramgen_curve:P-256");
    OpenSsl(args << QStringLiteral("-out") << path);
    return path;
}

}  // namespace kestrom::test
