#pragma once

// What the SMTP benchmarks share: their recipients, the curl command line
// sending one message to them in transactions of 100 over one connection
// (one invocation, one URL per transaction, so curl keeps its connection),
// and the session with which the sink's own ceiling is measured.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "bench/smtp_sink.h"

namespace kestrom::bench {

// The message the clients send, of the broadcast's size and shape.
inline const QByteArray kMessage =
    "From: ann@example.org\r\nTo: undisclosed-recipients:;\r\nSubject: Benchmark\r\n\r\n" +
    QByteArray("A line of the message.\r\n").repeated(40);

// kMessage as a file in the folder, for curl; its path.
inline QString WriteMessage(const QString& folder) {
    const QString path = folder + QStringLiteral("/message.eml");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(kMessage);
    return path;
}

// The sink, and a relay to it that delays each way by 5 ms.
struct Links {
    SmtpSink sink;
    DelayRelay far{sink.port(), std::chrono::microseconds(5000)};
    bool listening() const { return sink.port() != 0 && far.port() != 0; }
};

// Made before any clock starts.
inline QStringList Recipients(long count) {
    QStringList to;
    to.reserve(count);
    for (long i = 0; i < count; ++i)
        to << QStringLiteral("user%1@example%2.net").arg(i).arg(i % 89);
    return to;
}

inline QString CurlConfig(const QString& folder, uint16_t port, const QStringList& to,
                          const QString& messageFile) {
    const QString path = folder + QStringLiteral("/curl-%1-%2.conf").arg(port).arg(to.size());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    QByteArray text;
    for (qsizetype i = 0; i < to.size(); i += 100) {
        if (i > 0) text += "next\n";
        text += "url = \"smtp://127.0.0.1:" + QByteArray::number(port) +
                "/localhost\"\nmail-from = \"ann@example.org\"\nupload-file = \"" +
                messageFile.toUtf8() + "\"\nsilent\nshow-error\n";
        for (qsizetype k = i; k < std::min(to.size(), i + 100); ++k)
            text += "mail-rcpt = \"" + to[k].toUtf8() + "\"\n";
    }
    f.write(text);
    return path;
}

struct CurlRun {
    double seconds = 0;
    bool ok = false;
};

inline CurlRun RunCurl(const QString& config) {
    QProcess curl;
    const auto start = std::chrono::steady_clock::now();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), config});
    curl.waitForFinished(-1);
    CurlRun run{Seconds(start), curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0};
    if (!run.ok) std::printf("curl failed: %s\n", curl.readAllStandardError().constData());
    return run;
}

// The whole session of a client that never waits, for the sink's ceiling.
inline std::string CeilingSession(const QStringList& to, const QByteArray& message) {
    std::string session = "EHLO blaster\r\n";
    for (qsizetype i = 0; i < to.size(); i += 100) {
        session += "MAIL FROM:<ann@example.org>\r\n";
        for (qsizetype k = i; k < std::min(to.size(), i + 100); ++k)
            session += "RCPT TO:<" + to[k].toStdString() + ">\r\n";
        session += "DATA\r\n" + message.toStdString() + ".\r\n";
    }
    return session + "QUIT\r\n";
}

}  // namespace kestrom::bench
