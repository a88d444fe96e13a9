// Signing the one message file of a broadcast (RSA 2048 and Ed25519) against
// writing that file, for a short text message and one with a 20 MB
// attachment; and reading 10,000 bounces of mixed forms from memory against
// GMime's bare parse of the same messages. The memory figures are what the
// signature and the reading of a 20 MB bounce add to the process's peak.

#include <gmime/gmime.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "mail/dkim_signer.h"
#include "mail/message_assembly.h"
#include "mail/wire_message.h"
#include "net/mime_text.h"
#include "requests/bounce_reader.h"

using namespace kestrom;

namespace {

// Waits up to 120 seconds for openssl. A failed start, a timeout and a non-zero exit code all come
// back as false, so Signing needs one check for each key.
bool MakeKey(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// An empty path gives a message with no attachment. Its body is a 48-byte line repeated 80 times,
// 3840 bytes, which with the headers makes up the roughly 4 KiB that the results table names.
mail::OutgoingMessage Message(const QString& attachment) {
    mail::OutgoingMessage m;
    m.fromName = QStringLiteral("Ann Example");
    m.fromAddr = QStringLiteral("ann@example.org");
    m.subject = QStringLiteral("Benchmark");
    m.identifier = QStringLiteral("20261225");
    m.messageIdRandom = QStringLiteral("1");
    m.date = QDateTime::currentDateTime();
    m.body =
        QString(QStringLiteral("A line of the message, with a little more text.\n")).repeated(80);
    m.removeAddress = QStringLiteral("remove@example.org");
    if (!attachment.isEmpty()) m.attachments = {{attachment, QStringLiteral("big.bin")}};
    return m;
}

// Times writing the message file, then signing that same file with each key, first for the text
// alone and then with the attachment. If either key can't be made, it prints a line and returns
// without figures, and the other benchmarks still run.
void Signing(const QTemporaryDir& folder) {
    const QString rsaKey = folder.filePath(QStringLiteral("rsa.pem"));
    const QString edKey = folder.filePath(QStringLiteral("ed.pem"));
    if (!MakeKey({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"),
                  QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048"),
                  QStringLiteral("-out"), rsaKey}) ||
        !MakeKey({QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                  QStringLiteral("ed25519"), QStringLiteral("-out"), edKey})) {
        std::printf("openssl could not make the keys\n");
        return;
    }
    const QString big = folder.filePath(QStringLiteral("big.bin"));
    {
        // The inner scope closes the file, so its buffered bytes are written out before the
        // attachment is read.
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, '\0');
        // Gives a pattern that repeats every 251 bytes: offsets 0, 1 and 2 hold 0, 138 and 25. The
        // product passes 32 bits near the end of the block (1048575 * 7919 is about 8.3 billion),
        // so the index has to stay a 64-bit type.
        for (qsizetype i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7919 % 251);
        for (int i = 0; i < 20; ++i) f.write(block);
    }
    // Both signers are built once, outside the timed lambdas, so their construction is in none of
    // the figures.
    const mail::DkimSigner rsa({rsaKey, QStringLiteral("example.org"), QStringLiteral("k1")});
    const mail::DkimSigner ed({edKey, QStringLiteral("example.org"), QStringLiteral("k2")});

    std::printf("%-22s %12s %12s %12s %8s %8s %14s\n", "message file", "size/KiB", "write/ms",
                "rsa/ms", "rsa", "ed25519", "signing +MiB");
    // The text message has to go first: a peak only rises, and the attachment's run would hide
    // whatever the small message adds.
    for (const QString& attachment : {QString(), big}) {
        const QString path = folder.filePath(QStringLiteral("message.eml"));
        const mail::OutgoingMessage m = Message(attachment);
        const int runs = attachment.isEmpty() ? 200 : 3;
        // The last write leaves the file that both signers then work on, so this step must come
        // before them.
        const double write = bench::Best(runs, [&] { mail::WriteWireMessage(m, path); });
        // Read after the writes and again before Ed25519 runs, so the difference is only what RSA
        // signing adds above the highest point reached so far.
        const double peakBefore = bench::PeakMiB();
        const double signRsa = bench::Best(runs, [&] { rsa.Sign(path); });
        const double added = bench::PeakMiB() - peakBefore;
        const double signEd = bench::Best(runs, [&] { ed.Sign(path); });
        // The times are in seconds and are scaled to milliseconds here. Ed25519 appears only as a
        // ratio to the write: 3 ms of signing against 2 ms of writing prints as 1.50x.
        std::printf("%-22s %12.0f %12.3f %12.3f %7.2fx %7.2fx %14.1f\n",
                    attachment.isEmpty() ? "text, 4 KiB" : "20 MB attachment",
                    static_cast<double>(QFile(path).size()) / 1024.0, write * 1e3, signRsa * 1e3,
                    signRsa / write, signEd / write, added);
    }
}

std::vector<QByteArray> Bounces(int count) {
    const QDir dir(QStringLiteral(KESTROM_SOURCE_DIR "/tests/requests/bounces"));
    std::vector<QByteArray> forms;
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        // The stored bounces are expected to have bare LF line ends. One that already had CRLF
        // would end up with CR CR LF.
        forms.push_back(f.readAll().replace("\n", "\r\n"));
    }
    std::vector<QByteArray> out;
    // Cycles through the forms: with 3 files, message 3 is form 0 again. The copies share their
    // bytes, because QByteArray is implicitly shared. With no files the result is empty, and the
    // modulo by zero is never reached.
    for (int i = 0; i < count && !forms.empty(); ++i) out.push_back(forms[i % forms.size()]);
    return out;
}

// The reference for ReadBounce: builds the MIME tree and drops it without looking at it. The
// memory stream copies the buffer, so that copy is part of the time. The parser holds its own
// reference to the stream, hence the separate unref for each.
void Parse(const QByteArray& bytes) {
    GMimeStream* stream =
        g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    if (message != nullptr) g_object_unref(message);
    g_object_unref(parser);
    g_object_unref(stream);
}

void Reading() {
    const std::vector<QByteArray> bounces = Bounces(10000);
    const QStringList own = {QStringLiteral("ann@example.org"),
                             QStringLiteral("bounces@example.org")};
    long hard = 0;
    const double ours = bench::Best(3, [&] {
        // Best calls this lambda repeatedly; without the reset the count would add up over the
        // passes instead of covering one.
        hard = 0;
        for (const QByteArray& b : bounces) {
            for (const auto& r : requests::ReadBounce(b, own).recipients) hard += r.hard ? 1 : 0;
        }
    });
    const double parse = bench::Best(3, [&] {
        for (const QByteArray& b : bounces) Parse(b);
    });
    // Both times are seconds for the whole set of bounces, not for one message.
    std::printf("\n%-22s %12s %12s %8s %12s\n", "bounces", "ours/s", "parse/s", "ratio",
                "hard found");
    std::printf("%-22zu %12.3f %12.3f %7.2fx %12ld\n", bounces.size(), ours, parse, ours / parse,
                hard);
}

void LargeBounce() {
    QByteArray big;
    // Enough for the finished message, so appending doesn't reallocate and push up the peak before
    // it is first read.
    big.reserve(21 * 1024 * 1024);
    big +=
        "From: MAILER-DAEMON@relay.example.org\r\nTo: bounces@example.org\r\n"
        "Subject: Undelivered Mail Returned to Sender\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/report; report-type=delivery-status; boundary=\"OUT\"\r\n\r\n"
        "--OUT\r\nContent-Type: message/delivery-status\r\n\r\nFinal-Recipient: rfc822; "
        "big@example.net\r\nAction: failed\r\nStatus: 5.1.1\r\n\r\n"
        "--OUT\r\nContent-Type: message/rfc822\r\n\r\nFrom: ann@example.org\r\nSubject: News\r\n"
        "MIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n";
    // 76 base64 characters are a whole number of 4-character groups, 57 decoded bytes. With its
    // CRLF each line adds 78 bytes, so the loop passes 20 MiB by less than one line.
    const QByteArray line = QByteArray(76, 'Q') + "\r\n";
    while (big.size() < 20 * 1024 * 1024) big += line;
    // A boundary counts only at the start of a line, which the CRLF of the last base64 line
    // provides.
    big += "--OUT--\r\n";
    // Taken once the message is built, so the message's own 20 MB isn't counted as memory that
    // reading it adds.
    const double peakBefore = bench::PeakMiB();
    const double seconds = bench::Best(3, [&] { requests::ReadBounce(big); });
    std::printf("\n20 MB bounce: %.3f s, +%.1f MiB peak for a %.1f MiB message\n", seconds,
                bench::PeakMiB() - peakBefore, static_cast<double>(big.size()) / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Has to come before Parse, which calls GMime directly.
    net::EnsureGMime();
    QTemporaryDir folder;
    Signing(folder);
    LargeBounce();
    Reading();
    return 0;
}
