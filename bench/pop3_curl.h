#pragma once

// The curl command line on one POP3 connection to the loopback dovecot: a
// config with one transfer per command, timed from start to end.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_support.h"
#include "tests/servers/pop3_server.h"

namespace kestrom::bench {

// commands(url, n) gives the config lines of message n, after `url`.
inline double CurlPop3(const test::servers::Pop3Server& server, long count, const QString& folder,
                       const std::function<QByteArray(const QByteArray& url, long n)>& commands) {
    using test::servers::Pop3Server;
    const QByteArray base = "pop3://127.0.0.1:" + QByteArray::number(server.port());
    const QByteArray login = "user = \"" + Pop3Server::kUser.toUtf8() + ':' +
                             Pop3Server::kPassword.toUtf8() +
                             "\"\nsilent\noutput = \"/dev/null\"\n";
    QByteArray text = "url = \"" + base + "/\"\n" + login;
    for (long n = 1; n <= count; ++n) text += commands(base, n).replace("%LOGIN%", login);
    const QString config = folder + QStringLiteral("/curl.conf");
    QFile f(config);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), config});
    curl.waitForFinished(-1);
    const double seconds = Seconds(start);
    if (curl.exitCode() != 0) std::printf("curl exit %d\n", curl.exitCode());
    return seconds;
}

}  // namespace kestrom::bench
