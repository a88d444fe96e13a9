#pragma once

// dkimpy's verdict on signed messages, the keys' TXT records served in place
// of DNS.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "tests/support/keys.h"

namespace kestrom::mail::test {

using kestrom::test::MakeKey;
using kestrom::test::OpenSsl;

// A DNS name and the TXT record found there.
using DkimRecords = std::vector<std::pair<QString, QString>>;

// "pass" or "fail" for each file, in order; recordFile is written for the
// checker.
inline QStringList DkimVerdicts(const DkimRecords& records, const QStringList& files,
                                const QString& recordFile) {
    QByteArray lines;
    for (const auto& [name, record] : records)
        lines += name.toLatin1() + '\t' + record.toLatin1() + '\n';
    QFile f(recordFile);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines);
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(DKIM_VERIFY), recordFile} + files);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace kestrom::mail::test
