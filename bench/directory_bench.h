#pragma once

// What the directory benchmarks share: the loopback slapd of the test
// suite with a crowd of entries, and their reference, ldapsearch reading
// the mail values below a base in pages of 1000 and writing them to a file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "tests/servers/slapd_server.h"

extern char** environ;

namespace kestrom::bench {

// A directory whose crowd holds `count` people; nullptr, after saying why,
// when slapd did not start.
inline std::unique_ptr<test::servers::SlapdServer> LoadCrowd(long count) {
    const auto loading = std::chrono::steady_clock::now();
    auto server = std::make_unique<test::servers::SlapdServer>(
        test::servers::SlapdServer::Options{.tls = false, .crowd = static_cast<int>(count)});
    if (!server->isRunning()) {
        std::printf("slapd did not start: %s\n", server->output().toLocal8Bit().constData());
        return nullptr;
    }
    std::printf("directory of %ld entries loaded in %.1f s\n", count, Seconds(loading));
    return server;
}

struct LdapsearchRun {
    double seconds = -1;  // -1: ldapsearch did not start
    double peakMiB = 0;
};

inline LdapsearchRun RunLdapsearch(quint16 port, const QString& base, const QString& file) {
    const QByteArray url = "ldap://127.0.0.1:" + QByteArray::number(port);
    const QByteArray b = base.toUtf8();
    std::vector<const char*> argv = {
        "ldapsearch",    "-x",   "-LLL",        "-o", "ldif-wrap=no",     "-H",
        url.constData(), "-b",   b.constData(), "-E", "pr=1000/noprompt", "(mail=*)",
        "mail",          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray path = QFile::encodeName(file);
    posix_spawn_file_actions_addopen(&actions, 1, path.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "ldapsearch", &actions, nullptr,
                                      const_cast<char**>(argv.data()), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {Seconds(start), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

}  // namespace kestrom::bench
