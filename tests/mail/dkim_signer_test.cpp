/*
 * Signs messages with real keys and has dkimpy judge the result, the public keys coming from the
 * records the signers themselves give for DNS. The suite makes one RSA and one Ed25519 key in a
 * temporary folder that the fixture's tests share. A message goes from an OutgoingMessage through
 * WriteWireMessage to a file, is signed in place there, and is then read back or verified. Further
 * tests alter a signed message as a relay might, feed the signer unusable keys and names, and cut
 * record text into DNS strings.
 */
#include "mail/dkim_signer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <random>
#include <set>

#include "mail/dkim_settings.h"
#include "mail/message_assembly.h"
#include "mail/wire_message.h"
#include "platform/kestrom_error.h"
#include "tests/mail/dkim_fixture.h"

namespace kestrom::mail::test {
namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so a caller
// cannot tell the two apart.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT needs a function that returns void, and it leaves only this helper: the calling test
// goes on with the failure recorded. The file is closed, and so flushed, when f goes out of scope.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// 0, or the number of the error the action raised; its text in `text`.
int ErrorOf(const std::function<void()>& action, QString* text = nullptr) {
    // Other exception types are not caught here and reach the test framework. Without an error the
    // text stays as the caller left it.
    try {
        action();
        return 0;
    } catch (const KestromError& e) {
        if (text != nullptr) *text = e.description();
        return e.number();
    }
}

// The tags of the message's first header, a DKIM-Signature, unfolded.
std::map<QString, QString> SignatureTags(const QByteArray& message) {
    // A line end followed by a tab or blank is a fold inside the header, so the search moves on to
    // the first line end followed by something else. The size check keeps the look-ahead inside
    // the array.
    qsizetype stop = message.indexOf("\r\n");
    while (stop >= 0 && stop + 2 < message.size() &&
           (message[stop + 2] == '\t' || message[stop + 2] == ' '))
        stop = message.indexOf("\r\n", stop + 2);
    QString value = QString::fromLatin1(message.left(stop));
    EXPECT_TRUE(value.startsWith(QStringLiteral("DKIM-Signature: "))) << value.toStdString();
    // 16 is the length of "DKIM-Signature: " with its blank. Removing white space everywhere also
    // joins tag values that folding had broken, such as a long base64 text.
    value = value.mid(16).remove(QRegularExpression(QStringLiteral("\\s")));
    std::map<QString, QString> tags;
    for (const QString& tag : value.split(u';', Qt::SkipEmptyParts)) {
        // The cut is at the first equals sign, so base64 padding stays in the value: "bh=abc="
        // becomes the tag bh with the value "abc=".
        const qsizetype eq = tag.indexOf(u'=');
        tags[tag.left(eq)] = tag.mid(eq + 1);
    }
    return tags;
}

// The lower-case names of the headers after the signature, in order.
std::multiset<QString> HeaderNames(const QByteArray& message) {
    // A multiset keeps a name once for each time its header occurs, so a comparison notices a
    // doubled header as well as a missing one.
    std::multiset<QString> names;
    const QByteArray headers = message.left(message.indexOf("\r\n\r\n") + 2);
    for (const QByteArray& line : headers.split('\n')) {
        // Folded continuation lines carry no name of their own. The piece after the last line end
        // is empty and is skipped before its first character is looked at.
        if (line.isEmpty() || line[0] == ' ' || line[0] == '\t') continue;
        const QString name = QString::fromLatin1(line.left(line.indexOf(':'))).toLower();
        if (name != QStringLiteral("dkim-signature")) names.insert(name);
    }
    return names;
}

// The folder and its keys last for the whole suite, so a file left by one test is still there for
// the next. A new test needs file names of its own and must leave rsa.pem and ed25519.pem as they
// are.
class DkimSignerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder has to come before the keys, because Path() goes through folder_.
        folder_ = new QTemporaryDir;
        MakeKey(Path(QStringLiteral("rsa.pem")), QStringLiteral("RSA"));
        MakeKey(Path(QStringLiteral("ed25519.pem")), QStringLiteral("ed25519"));
    }
    // Destroying the QTemporaryDir also removes the directory with the keys and messages in it.
    static void TearDownTestSuite() { delete folder_; }
    // Usable only between the suite's set-up and tear-down, while folder_ points to a folder.
    // Being static, it can be called from lambdas that capture nothing, as the key test does.
    static QString Path(const QString& name) { return folder_->filePath(name); }

    // The base message of the signing tests. Date, identifier and random part are fixed, so runs
    // do not differ by clock or chance; a test then sets the fields it is about.
    static OutgoingMessage Message(const QString& body) {
        OutgoingMessage m;
        m.fromName = QStringLiteral("Ann Example");
        m.fromAddr = QStringLiteral("ann@example.org");
        m.replyTo = QStringLiteral("replies@example.org");
        m.subject = QStringLiteral("News");
        m.extraHeaders = {QStringLiteral("X-Mailer: 36005") + kMailerTag,
                          QStringLiteral("Organization: Example Club")};
        m.identifier = QStringLiteral("20261225");
        m.messageIdRandom = QStringLiteral("123456789012");
        m.date = QDateTime(QDate(2026, 12, 25), QTime(10, 0, 5), Qt::UTC);
        m.body = body;
        return m;
    }

    // dkimpy's verdict on each file, "pass" or "fail", the key records
    // served in place of DNS.
    static QStringList Verify(const std::vector<const DkimSigner*>& signers,
                              const QStringList& files) {
        // The records of all given signers go into one table, so files signed under different
        // selectors and domains can be judged in a single call.
        DkimRecords records;
        for (const DkimSigner* s : signers) records.emplace_back(s->DnsName(), s->DnsRecord());
        return DkimVerdicts(records, files, Path(QStringLiteral("records.txt")));
    }

    static inline QTemporaryDir* folder_ = nullptr;
};

TEST_F(DkimSignerTest, SignedMessagesVerify) {
    // The fixed seed gives the same attachment bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray binary(1536 * 1024, '\0');
    for (char& c : binary) c = static_cast<char>(random());
    WriteAll(Path(QStringLiteral("data.bin")), binary);
    // Lines that begin with a dot, and one that is nothing else, are what SMTP's dot stuffing acts
    // on; here they sit in an attachment, in the "dots" case in the body itself.
    WriteAll(Path(QStringLiteral("notes.txt")), ".first line\n..second\nGrüße\n.\n");

    struct Case {
        // Serves as the trace text on failure and as the stem of the file name.
        const char* name;
        OutgoingMessage message;
    };
    std::vector<Case> cases;
    {
        // Text outside ASCII stands in the body, the subject and the sender's name, so the
        // signature has to fit whatever encoding the writer picks for each.
        OutgoingMessage m =
            Message(QStringLiteral("Grüße aus Köln — 東京\nZweite Zeile, ganz "
                                   "ohne Punkt.\n"));
        m.subject = QStringLiteral("Grüße & news from Köln");
        m.fromName = QStringLiteral("Änne Müller");
        cases.push_back({"utf8", m});
    }
    {
        OutgoingMessage m = Message(QStringLiteral("See the files.\n"));
        // The second file has one name on disk and another, with a blank and an umlaut, given
        // beside it.
        m.attachments = {{Path(QStringLiteral("data.bin")), QStringLiteral("data.bin")},
                         {Path(QStringLiteral("notes.txt")), QStringLiteral("notizen über.txt")}};
        m.boundary = QStringLiteral("4711_boundary");
        cases.push_back({"attachments", m});
    }
    // The body starts and ends with a lone dot, the last one without a line end.
    cases.push_back({"dots", Message(QStringLiteral(
                                 ".\n..two\n.hidden\n. blank after the dot\nlast line\n."))});
    {
        OutgoingMessage m = Message(QStringLiteral("Unsubscribe any time.\n"));
        // This address is what should bring a List-Unsubscribe header into the message; the loop
        // below expects that header signed here and in no other case.
        m.removeAddress = QStringLiteral("remove@example.org");
        cases.push_back({"unsubscribe", m});
    }

    const DkimSigner rsa(
        {Path(QStringLiteral("rsa.pem")), QStringLiteral("example.org"), QStringLiteral("k2026")});
    // Both the selector and the domain hold several labels. DnsName() joins them around
    // "_domainkey", as the expectation below spells out.
    const DkimSigner ed({Path(QStringLiteral("ed25519.pem")),
                         QStringLiteral("mail-out.example.org"), QStringLiteral("ed.mail")});
    // Nothing passed to the constructors names an algorithm; it has to follow from the key file.
    EXPECT_EQ(rsa.algorithm(), DkimAlgorithm::Rsa);
    EXPECT_EQ(ed.algorithm(), DkimAlgorithm::Ed25519);
    EXPECT_EQ(ed.DnsName(), QStringLiteral("ed.mail._domainkey.mail-out.example.org"));
    EXPECT_TRUE(rsa.DnsRecord().startsWith(QStringLiteral("v=DKIM1; k=rsa; p=MII")));
    EXPECT_TRUE(ed.DnsRecord().startsWith(QStringLiteral("v=DKIM1; k=ed25519; p=")));
    // The free function needs just the key file and must agree with the signer's own record.
    EXPECT_EQ(DkimDnsRecord(Path(QStringLiteral("ed25519.pem"))), ed.DnsRecord());

    // The headers a signature may cover. Message() also sets a reply address, X-Mailer and
    // Organization; were a header for one of these named in h=, the comparison in the loop would
    // fail.
    const std::set<QString> signable = {QStringLiteral("from"),
                                        QStringLiteral("subject"),
                                        QStringLiteral("date"),
                                        QStringLiteral("message-id"),
                                        QStringLiteral("to"),
                                        QStringLiteral("mime-version"),
                                        QStringLiteral("content-type"),
                                        QStringLiteral("content-transfer-encoding"),
                                        QStringLiteral("list-unsubscribe")};
    QStringList files;
    for (const auto* signer : {&rsa, &ed}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The ending keeps the two signers' files apart, as in "dots.rsa" and "dots.ed", since
            // they are verified together after the loops.
            const QString path =
                Path(QString::fromLatin1(c.name) +
                     (signer == &rsa ? QStringLiteral(".rsa") : QStringLiteral(".ed")));
            WriteWireMessage(c.message, path);
            const QByteArray unsigned_ = ReadAll(path);
            signer->SignInPlace(path);
            const QByteArray signed_ = ReadAll(path);
            // Signing may only put bytes in front: the message as first written must follow the
            // new header unchanged.
            ASSERT_TRUE(signed_.endsWith(unsigned_));

            // Not const, because operator[] is used for the lookups; a tag that is absent reads as
            // an empty string and fails its comparison.
            auto tags = SignatureTags(signed_);
            EXPECT_EQ(tags[QStringLiteral("c")], QStringLiteral("relaxed/relaxed"));
            EXPECT_EQ(tags[QStringLiteral("a")], signer == &rsa ? QStringLiteral("rsa-sha256")
                                                                : QStringLiteral("ed25519-sha256"));
            // The expectation comes from the message itself, so an optional header such as
            // Content-Transfer-Encoding has to be signed when it is present and left out of h=
            // when it is not.
            std::multiset<QString> expected;
            // The extra line end gives the search for the blank line something to find even in a
            // message that stops after its headers.
            for (const QString& name : HeaderNames(unsigned_ + "\r\n"))
                if (signable.count(name)) expected.insert(name);
            std::multiset<QString> signedNames;
            for (const QString& name : tags[QStringLiteral("h")].toLower().split(u':'))
                signedNames.insert(name);
            EXPECT_EQ(signedNames, expected) << tags[QStringLiteral("h")].toStdString();
            // This count and those below do not depend on HeaderNames. They notice a header
            // missing from both message and signature, which the comparison above would accept.
            EXPECT_EQ(signedNames.count(QStringLiteral("list-unsubscribe")),
                      c.message.removeAddress.isEmpty() ? 0u : 1u);
            for (const char* always :
                 {"from", "subject", "date", "message-id", "to", "mime-version", "content-type"})
                EXPECT_EQ(signedNames.count(QString::fromLatin1(always)), 1u) << always;
            files << path;
        }
    }
    // Four messages by two signers make eight files, so eight verdicts of "pass" are expected.
    EXPECT_EQ(Verify({&rsa, &ed}, files), QStringList(files.size(), QStringLiteral("pass")));
}

TEST_F(DkimSignerTest, ChangesInTransit) {
    const DkimSigner signer(
        {Path(QStringLiteral("rsa.pem")), QStringLiteral("example.org"), QStringLiteral("k2026")});
    const QString original = Path(QStringLiteral("transit.eml"));
    WriteWireMessage(Message(QStringLiteral("Agenda\n.\nlast line\n")), original);
    signer.SignInPlace(original);
    const QByteArray message = ReadAll(original);

    // Changes the From line alone, as the same address text may occur elsewhere in the message.
    // The search includes the line end before the name, and adding 2 steps over it to the F.
    auto inFrom = [](QByteArray m, const char* from, const char* to) {
        const qsizetype start = m.indexOf("\r\nFrom: ") + 2;
        const qsizetype end = m.indexOf("\r\n", start);
        QByteArray line = m.mid(start, end - start);
        return m.replace(start, end - start, line.replace(from, to));
    };
    // What a relay may do under relaxed/relaxed, and what it may not.
    const struct {
        const char* name;
        // Relaxed rules reduce a run of blanks to one and drop blanks at a line's end, so
        // "Subject:   News  " hashes like "Subject: News" and "last line" with a trailing blank
        // and tab like the bare words. A changed letter or a lost line still changes a hash.
        std::function<QByteArray(QByteArray)> change;
        const char* verdict;
    } cases[] = {
        {"untouched", [](QByteArray m) { return m; }, "pass"},
        {"a Received line added",
         [](QByteArray m) {
             // A relay puts its Received header on top, ahead of the signature. The header is not
             // among the signed ones, so neither hash changes.
             return "Received: from relay.example.net by mx.example.com;\r\n"
                    "\tFri, 25 Dec 2026 10:00:06 +0000\r\n" +
                    m;
         },
         "pass"},
        {"blanks around the subject",
         [](QByteArray m) { return m.replace("\r\nSubject: News", "\r\nSubject:   News  "); },
         "pass"},
        {"blanks at a line's end",
         [](QByteArray m) { return m.replace("last line\r\n", "last line \t\r\n"); }, "pass"},
        {"a body word changed", [](QByteArray m) { return m.replace("last line", "last Line"); },
         "fail"},
        {"the dot line lost",
         [](QByteArray m) { return m.replace("Agenda\r\n.\r\n", "Agenda\r\n"); }, "fail"},
        {"the dot line left stuffed",
         [](QByteArray m) { return m.replace("Agenda\r\n.\r\n", "Agenda\r\n..\r\n"); }, "fail"},
        {"the subject changed",
         [](QByteArray m) { return m.replace("\r\nSubject: News", "\r\nSubject: Newz"); }, "fail"},
        {"the sender changed", [&](QByteArray m) { return inFrom(m, "ann@", "eve@"); }, "fail"},
    };
    QStringList files;
    QStringList expected;
    int n = 0;
    for (const auto& c : cases) {
        // The nine cases become transit0.eml to transit8.eml, clear of transit.eml, which holds
        // the signed original.
        const QString path = Path(QStringLiteral("transit%1.eml").arg(n++));
        const QByteArray changed = c.change(message);
        // A replace that finds nothing returns the message as it was, and a case expecting "pass"
        // would then prove nothing. This check catches such a case.
        if (std::string(c.name) != "untouched") {
            EXPECT_NE(changed, message) << c.name;
        }
        WriteAll(path, changed);
        files << path;
        // The case name goes in front of the verdict so that a failed list comparison shows which
        // change was misjudged.
        expected << QString::fromLatin1(c.name) + u' ' + QString::fromLatin1(c.verdict);
    }
    QStringList verdicts = Verify({&signer}, files);
    // The double bound keeps the index inside cases should the number of verdicts differ from that
    // of files; the comparison below then fails on the length.
    for (int i = 0; i < verdicts.size() && i < files.size(); ++i)
        verdicts[i] = QString::fromLatin1(cases[i].name) + u' ' + verdicts[i];
    EXPECT_EQ(verdicts, expected);
}

TEST_F(DkimSignerTest, KeysAndNamesAreCheckedFirst) {
    const QString rsa = Path(QStringLiteral("rsa.pem"));
    const QString ed = Path(QStringLiteral("ed25519.pem"));
    // Runs openssl with the given arguments, adds the output file and returns its path for use in
    // the table.
    auto made = [](const char* name, const QStringList& args) {
        const QString path = Path(QString::fromLatin1(name));
        OpenSsl(QStringList(args) << QStringLiteral("-out") << path);
        return path;
    };
    const QString shortRsa =
        MakeKey(Path(QStringLiteral("short.pem")), QStringLiteral("RSA"), 1024);
    const QString ec = MakeKey(Path(QStringLiteral("ec.pem")), QStringLiteral("EC"));
    const QString pub = made("public.pem", {QStringLiteral("pkey"), QStringLiteral("-in"), rsa,
                                            QStringLiteral("-pubout")});
    // A sound key behind a pass phrase. The signer is given a key file, a domain and a selector
    // but no pass phrase, so it has to refuse the key and say why.
    const QString locked = made(
        "locked.pem", {QStringLiteral("pkey"), QStringLiteral("-in"), ed, QStringLiteral("-aes256"),
                       QStringLiteral("-passout"), QStringLiteral("pass:secret")});
    const QString certificate =
        made("cert.pem", {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-key"),
                          rsa, QStringLiteral("-subj"), QStringLiteral("/CN=example.org"),
                          QStringLiteral("-days"), QStringLiteral("1")});
    // Takes out the six lines from index 5 on. The first five, with the BEGIN line, stay, so the
    // file still starts like a key but its contents are broken.
    QList<QByteArray> lines = ReadAll(rsa).split('\n');
    lines.remove(5, 6);
    const QString damaged = Path(QStringLiteral("damaged.pem"));
    WriteAll(damaged, lines.join('\n'));
    const QString empty = Path(QStringLiteral("empty.pem"));
    WriteAll(empty, {});
    const QString noise = Path(QStringLiteral("noise.pem"));
    // The literal has 15 characters, and the length 16 takes in its closing zero byte too.
    // Repeated 40 times, that is 640 bytes with zeros among them.
    WriteAll(noise, QByteArray("\x01\x02 not a key \xff\n", 16).repeated(40));
    // The base64 text of the raw Ed25519 key, as some key tools write it.
    const QString seed = Path(QStringLiteral("seed.key"));
    // The DER form of an Ed25519 private key ends with the 32 raw key bytes, which become 44
    // base64 characters. They come from ed25519.pem, so both files hold the same key.
    WriteAll(seed, OpenSsl({QStringLiteral("pkey"), QStringLiteral("-in"), ed,
                            QStringLiteral("-outform"), QStringLiteral("DER")})
                           .right(32)
                           .toBase64() +
                       '\n');

    // A valid domain and selector for the rows that test a key, so that an error there can come
    // from the key alone.
    const QString ok = QStringLiteral("example.org");
    const QString sel = QStringLiteral("k1");
    // A row spoils one of key, domain and selector, or none when the number is 0. The selectors
    // mark the edges of a DNS label: 63 characters pass and 64 do not, and a leading hyphen, an
    // underscore or an empty label is refused. A domain needs more than one label and no dot at
    // its end, while capitals are accepted.
    const struct {
        QString key, domain, selector;
        int number;
        QString text;  // a part of the message
    } cases[] = {
        {Path(QStringLiteral("absent.pem")), ok, sel, kDkimKeyUnreadable,
         QStringLiteral("absent.pem")},
        {folder_->path(), ok, sel, kDkimKeyUnreadable, folder_->path()},
        {empty, ok, sel, kDkimKeyUnreadable, QStringLiteral("no readable private key")},
        {damaged, ok, sel, kDkimKeyUnreadable, QStringLiteral("no readable private key")},
        {noise, ok, sel, kDkimKeyUnreadable, QStringLiteral("no readable private key")},
        {locked, ok, sel, kDkimKeyUnreadable, QStringLiteral("pass phrase")},
        {shortRsa, ok, sel, kDkimKeyType, QStringLiteral("1024 bits")},
        {ec, ok, sel, kDkimKeyType, QStringLiteral("neither an RSA nor an Ed25519")},
        {pub, ok, sel, kDkimKeyType, QStringLiteral("public key")},
        {certificate, ok, sel, kDkimKeyType, QStringLiteral("certificate")},
        {rsa, ok, QStringLiteral("my key"), kDkimSelector, QStringLiteral("\"my key\"")},
        {rsa, ok, QString(), kDkimSelector, QStringLiteral("selector")},
        {rsa, ok, QStringLiteral("-k1"), kDkimSelector, QStringLiteral("-k1")},
        {rsa, ok, QStringLiteral("k1..x"), kDkimSelector, QStringLiteral("k1..x")},
        {rsa, ok, QStringLiteral("k_1"), kDkimSelector, QStringLiteral("k_1")},
        {rsa, ok, QStringLiteral("schlüssel"), kDkimSelector, QStringLiteral("schlüssel")},
        {rsa, ok, QString(64, u'k'), kDkimSelector, QString(64, u'k')},
        {rsa, QStringLiteral("example .org"), sel, kDkimDomain, QStringLiteral("example .org")},
        {rsa, QStringLiteral("example.org."), sel, kDkimDomain, QStringLiteral("example.org.")},
        {rsa, QStringLiteral("org"), sel, kDkimDomain, QStringLiteral("\"org\"")},
        {rsa, QString(), sel, kDkimDomain, QStringLiteral("domain")},
        {rsa, QStringLiteral("mail-out.Example.org"), QStringLiteral("2026.k-1"), 0, {}},
        {ed, ok, QString(63, u'k'), 0, {}},
        {seed, ok, sel, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.key + u' ' + c.domain + u' ' + c.selector).toStdString());
        QString text;
        // The signer is a temporary that is dropped at once, so the error has to come from the
        // constructor, before there is a message to sign.
        EXPECT_EQ(ErrorOf([&] { DkimSigner({c.key, c.domain, c.selector}); }, &text), c.number);
        EXPECT_TRUE(text.contains(c.text)) << text.toStdString();
        // Showing the record meets the same key errors.
        if (c.number != kDkimDomain && c.number != kDkimSelector) {
            // DkimDnsRecord takes neither domain nor selector, so rows that fail on those do not
            // apply. Rows with the number 0 do, and must succeed here as well.
            EXPECT_EQ(ErrorOf([&] { DkimDnsRecord(c.key); }), c.number);
        }
    }
    // One key in two file formats must give one DNS record.
    EXPECT_EQ(DkimDnsRecord(seed), DkimDnsRecord(ed));

    const DkimSigner signer({rsa, ok, sel});
    QString text;
    // The signer has already been made with a good key, so this error belongs to the message file,
    // and its text must name that file.
    EXPECT_EQ(ErrorOf([&] { signer.Sign(Path(QStringLiteral("absent.eml"))); }, &text), 57);
    EXPECT_TRUE(text.contains(QStringLiteral("absent.eml")));
}

// DNS holds a TXT record as strings of at most 255 characters each.
TEST(TxtStringsTest, CutsTheRecordIntoStringsOf255AtMost) {
    // Empty text gives no strings at all, and exactly 255 characters give one string with no empty
    // one after it. 600 characters split into 255, 255 and 90.
    const struct {
        qsizetype length;
        std::vector<qsizetype> pieces;
    } cases[] = {{0, {}}, {1, {1}}, {255, {255}}, {256, {255, 1}}, {600, {255, 255, 90}}};
    for (const auto& c : cases) {
        QString text;
        // The letters run from a to z over and over. As 255 is no multiple of 26, the second piece
        // starts with v, so pieces joined in the wrong order would not match the text.
        for (qsizetype i = 0; i < c.length; ++i)
            text += QChar(static_cast<char16_t>(u'a' + i % 26));
        const QStringList strings = TxtStrings(text);
        std::vector<qsizetype> sizes;
        for (const QString& s : strings) sizes.push_back(s.size());
        EXPECT_EQ(sizes, c.pieces) << c.length;
        EXPECT_EQ(strings.join(QString()), text) << c.length;
    }
}

}  // namespace
}  // namespace kestrom::mail::test
