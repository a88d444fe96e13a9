/*
 * Turns a private key file, a domain and a selector into DKIM signatures and the DNS record that
 * goes with them. The constructor checks the names, reads the key and opens the signing library,
 * so a signer that exists is ready for use. Sign streams a message through a handle of its own:
 * each header, the end of the headers, the body, the end of the message, and then the finished
 * signature is fetched. SignInPlace puts that result at the top of the file. Failures leave as
 * KestromError, with key material held in owners that wipe or free it while the exception unwinds.
 */
#include "mail/dkim_signer.h"

// clang-format off
#include <stdbool.h>  // first: the signing library's header spells bool as _Bool
#include <opendkim/dkim.h>
// clang-format on
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <cstring>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::mail {

namespace {

constexpr qint64 kKeyFileLimit = 64 * 1024;
// Bounds the whole header as well as a single line read, so a file without line ends cannot fill
// the memory.
constexpr qint64 kHeaderLimit = 1024 * 1024;
constexpr qint64 kChunk = 64 * 1024;
// The blank after the colon belongs to the name: the length is given to the library as the width
// already used on the first line when it folds the value.
constexpr const char* kSignatureName = "DKIM-Signature: ";

// The headers a receiver shows or acts on; each is signed where present.
const char* kSignedHeaders[] = {"from",
                                "subject",
                                "date",
                                "message-id",
                                "to",
                                "mime-version",
                                "content-type",
                                "content-transfer-encoding",
                                "list-unsubscribe",
                                nullptr};

[[noreturn]] void Fail(int number, const QString& text) { throw KestromError(number, text); }

[[noreturn]] void FileFailed(const QString& path) {
    Fail(err::DeviceIo, ErrorDescription(err::DeviceIo) + QStringLiteral(": ") + path);
}

QString UnreadableKey(const QString& path) {
    return QStringLiteral("The DKIM key file \"%1\" holds no readable private key.").arg(path);
}

// A name of letters, digits and hyphens between dots, each label 1 to 63
// long and not beginning or ending with a hyphen.
bool IsDnsName(const QString& name, int minimumLabels) {
    // 253 characters is the longest a DNS name can be in text form.
    if (name.isEmpty() || name.size() > 253) return false;
    // Empty parts are kept by the split, so "a..b" and "example.com." each give an empty label and
    // are refused below.
    const QStringList labels = name.split(u'.');
    if (labels.size() < minimumLabels) return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63) return false;
        if (label.front() == u'-' || label.back() == u'-') return false;
        for (QChar c : label) {
            const char16_t u = c.unicode();
            // Plain ASCII ranges on purpose: a letter test for Unicode would let "é" through, and
            // the later conversion to Latin-1 relies on these characters.
            const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                            (u >= u'0' && u <= u'9') || u == u'-';
            if (!ok) return false;
        }
    }
    return true;
}

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// Bytes that hold a secret are wiped before their memory goes back.
struct Secret {
    QByteArray bytes;
    ~Secret() {
        if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

// Given to the PEM reader because OpenSSL's own default would ask for a pass phrase on the
// terminal and block there.
int NoPassPhrase(char*, int, int, void*) { return 0; }

// Copies the bytes out. The pointer from the BIO is into memory the BIO still owns, so a caller
// with a secret has two copies to wipe.
QByteArray BioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// Takes PEM text or a bare base64 Ed25519 key and returns a key the caller owns. Failures throw,
// so the result is not null.
Pkey ReadPrivateKey(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(kDkimKeyUnreadable,
             QStringLiteral("The DKIM key file \"%1\" cannot be read.").arg(path));
    }
    Secret text;
    // One byte more than the limit is asked for, so a file of exactly 65536 bytes passes while a
    // longer one shows itself by the extra byte.
    text.bytes = file.read(kKeyFileLimit + 1);
    const QString unreadable = UnreadableKey(path);
    if (text.bytes.size() > kKeyFileLimit) Fail(kDkimKeyUnreadable, unreadable);
    // Both PEM forms of a protected key carry this word, PKCS#8 in its BEGIN line and the older
    // form in its Proc-Type header. Tested before parsing, it gives the user the real reason
    // instead of "no readable private key".
    if (text.bytes.contains("ENCRYPTED")) {
        Fail(kDkimKeyUnreadable,
             QStringLiteral("The DKIM key in \"%1\" is protected by a pass phrase; it is needed "
                            "without one.")
                 .arg(path));
    }
    if (text.bytes.contains("-----BEGIN")) {
        Bio bio(BIO_new_mem_buf(text.bytes.constData(), static_cast<int>(text.bytes.size())));
        Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassPhrase, nullptr));
        if (key) return key;
        // Looked at only after no private key was found, since a file may hold a certificate
        // beside its key and is then fine.
        if (text.bytes.contains("PUBLIC KEY-----") || text.bytes.contains("CERTIFICATE-----")) {
            Fail(kDkimKeyType,
                 QStringLiteral("The DKIM key file \"%1\" holds a public key or a certificate; "
                                "the private key is needed.")
                     .arg(path));
        }
        Fail(kDkimKeyUnreadable, unreadable);
    }
    // Without PEM armour: the base64 text of a raw 32-byte Ed25519 key, as
    // some DKIM key tools write it.
    Secret raw;
    // A decoding error gives an empty array, which the length test refuses. A 32-byte key is 44
    // characters of base64, the last one padding.
    raw.bytes =
        QByteArray::fromBase64(text.bytes.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.bytes.size() == 32) {
        Pkey key(EVP_PKEY_new_raw_private_key(
            EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char*>(raw.bytes.constData()), 32));
        if (key) return key;
    }
    Fail(kDkimKeyUnreadable, unreadable);
}

struct HandleFree {
    void operator()(DKIM* dkim) const { dkim_free(dkim); }
};

// Prefers the handle's own detail and falls back to the general text for the status. The handle is
// null where the library failed before there was one.
QString StatusText(DKIM* dkim, DKIM_STAT status) {
    const char* detail = dkim != nullptr ? dkim_geterror(dkim) : nullptr;
    if (detail != nullptr && *detail != '\0') return QString::fromUtf8(detail);
    return QString::fromUtf8(dkim_getresultstr(status));
}

}  // namespace

struct DkimSigner::Impl {
    DkimAlgorithm algorithm = DkimAlgorithm::Rsa;
    QByteArray domain;
    QByteArray selector;
    QByteArray privatePem;  // PKCS#8, as the signing library reads both kinds
    QByteArray publicKey;   // the p= value
    DKIM_LIB* library = nullptr;

    // The library handle is closed here, so message handles made from it must be gone first; Sign
    // frees its own before it returns.
    ~Impl() {
        if (library != nullptr) dkim_close(library);
        if (!privatePem.isEmpty())
            OPENSSL_cleanse(privatePem.data(), static_cast<size_t>(privatePem.size()));
    }
};

namespace {

// Fills all three outputs from one key file. They are complete only when it returns, as the later
// steps can still throw.
void ReadKey(const QString& path, DkimAlgorithm& algorithm, QByteArray& pem,
             QByteArray& publicKey) {
    Pkey key = ReadPrivateKey(path);
    const int type = EVP_PKEY_get_base_id(key.get());
    if (type == EVP_PKEY_RSA) {
        const int bits = EVP_PKEY_get_bits(key.get());
        if (bits < 2048) {
            Fail(kDkimKeyType, QStringLiteral("The DKIM key in \"%1\" is an RSA key of %2 bits; "
                                              "DKIM signing needs at least 2048.")
                                   .arg(path)
                                   .arg(bits));
        }
        algorithm = DkimAlgorithm::Rsa;
        // A null pointer makes i2d_PUBKEY allocate the buffer, which is why it is freed with
        // OPENSSL_free after the copy.
        unsigned char* der = nullptr;
        const int length = i2d_PUBKEY(key.get(), &der);
        if (length <= 0) Fail(kDkimKeyUnreadable, UnreadableKey(path));
        publicKey = QByteArray(reinterpret_cast<const char*>(der), length).toBase64();
        OPENSSL_free(der);
    } else if (type == EVP_PKEY_ED25519) {
        algorithm = DkimAlgorithm::Ed25519;
        unsigned char raw[32];
        size_t length = sizeof raw;
        if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1)
            Fail(kDkimKeyUnreadable, UnreadableKey(path));
        // For Ed25519 the p= value is the bare 32 bytes in base64, 44 characters, while RSA
        // publishes the whole DER structure with its algorithm identifier.
        publicKey = QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(length))
                        .toBase64();
    } else {
        Fail(kDkimKeyType, QStringLiteral("The DKIM key in \"%1\" is neither an RSA nor an "
                                          "Ed25519 key.")
                               .arg(path));
    }
    Bio out(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is written unencrypted, in the one form Sign hands on for
    // both kinds of key.
    if (PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail(kDkimKeyUnreadable, UnreadableKey(path));
    pem = BioBytes(out.get());
    // The memory BIO's own copy.
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    OPENSSL_cleanse(data, static_cast<size_t>(size));
}

QString Record(DkimAlgorithm algorithm, const QByteArray& publicKey) {
    return QStringLiteral("v=DKIM1; k=%1; p=%2")
        .arg(algorithm == DkimAlgorithm::Rsa ? QStringLiteral("rsa") : QStringLiteral("ed25519"),
             QString::fromLatin1(publicKey));
}

}  // namespace

// When a check throws, the destructor of the signer does not run, but impl_ is already built and
// is destroyed, which wipes the key and closes the library.
DkimSigner::DkimSigner(const DkimSettings& settings) : impl_(std::make_unique<Impl>()) {
    // Two labels at least: "example.com" passes, "localhost" does not.
    if (!IsDnsName(settings.domain, 2)) {
        Fail(kDkimDomain, QStringLiteral("The signing domain \"%1\" is no DNS name: it takes "
                                         "letters, digits and hyphens between dots.")
                              .arg(settings.domain));
    }
    // The selector may be a single label. The 12 is the length of "._domainkey.", so with a domain
    // of 231 characters a selector of 10 just fits the 253 of the full name and one of 11 does
    // not.
    if (!IsDnsName(settings.selector, 1) ||
        settings.selector.size() + settings.domain.size() + 12 > 253) {
        Fail(kDkimSelector, QStringLiteral("The DKIM selector \"%1\" is no DNS name: it takes "
                                           "letters, digits and hyphens between dots.")
                                .arg(settings.selector));
    }
    // Nothing is lost in Latin-1, as IsDnsName let only ASCII through.
    impl_->domain = settings.domain.toLatin1();
    impl_->selector = settings.selector.toLatin1();
    ReadKey(settings.keyFile, impl_->algorithm, impl_->privatePem, impl_->publicKey);

    impl_->library = dkim_init(nullptr, nullptr);
    if (impl_->library == nullptr) Fail(kDkimSigning, QStringLiteral("DKIM signing cannot start."));
    // The library takes the list as a pointer to an array ended by null, so the size is that of
    // the pointer and not of the array.
    const DKIM_STAT status = dkim_options(impl_->library, DKIM_OP_SETOPT, DKIM_OPTS_SIGNHDRS,
                                          kSignedHeaders, sizeof(char**));
    if (status != DKIM_STAT_OK) Fail(kDkimSigning, StatusText(nullptr, status));
}

// Defined here, where Impl is a complete type, as unique_ptr needs it for the delete.
DkimSigner::~DkimSigner() = default;

DkimAlgorithm DkimSigner::algorithm() const { return impl_->algorithm; }

QString DkimSigner::DnsRecord() const { return Record(impl_->algorithm, impl_->publicKey); }

QString DkimSigner::DnsName() const {
    return QString::fromLatin1(impl_->selector + "._domainkey." + impl_->domain);
}

QByteArray DkimSigner::Sign(const QString& messageFile) const {
    QFile file(messageFile);
    if (!file.open(QIODevice::ReadOnly)) FileFailed(messageFile);
    DKIM_STAT status = DKIM_STAT_OK;
    // A new handle for each message, with the key and names borrowed from impl_. The -1 has the
    // whole body signed, without a length limit.
    std::unique_ptr<DKIM, HandleFree> dkim(dkim_sign(
        impl_->library, reinterpret_cast<const unsigned char*>("kestrom"), nullptr,
        reinterpret_cast<unsigned char*>(impl_->privatePem.data()),
        reinterpret_cast<const unsigned char*>(impl_->selector.constData()),
        reinterpret_cast<const unsigned char*>(impl_->domain.constData()), DKIM_CANON_RELAXED,
        DKIM_CANON_RELAXED,
        impl_->algorithm == DkimAlgorithm::Rsa ? DKIM_SIGN_RSASHA256 : DKIM_SIGN_ED25519SHA256, -1,
        &status));
    if (!dkim) Fail(kDkimSigning, StatusText(nullptr, status));
    auto check = [&](DKIM_STAT s) {
        if (s != DKIM_STAT_OK) Fail(kDkimSigning, StatusText(dkim.get(), s));
    };

    // Each header with its continuation lines, without the final CR LF.
    QByteArray header;
    qint64 headerBytes = 0;
    // A header is known to be complete only when the next one or the blank line arrives, so each
    // is collected here and handed over late.
    auto flush = [&] {
        if (header.isEmpty()) return;
        while (header.endsWith('\n') || header.endsWith('\r')) header.chop(1);
        check(dkim_header(dkim.get(), reinterpret_cast<u_char*>(header.data()),
                          static_cast<size_t>(header.size())));
        header.clear();
    };
    for (;;) {
        const QByteArray line = file.readLine(kHeaderLimit);
        if (line.isEmpty()) {
            if (file.error() != QFileDevice::NoError) FileFailed(messageFile);
            break;
        }
        headerBytes += line.size();
        // A line longer than the limit comes back in pieces, and the second piece takes the sum
        // over it.
        if (headerBytes > kHeaderLimit)
            Fail(kDkimSigning, QStringLiteral("The message header is too long."));
        // The blank line ends the header and is part of neither header nor body, so it is not
        // passed on.
        if (line == "\r\n" || line == "\n") break;
        // A line that begins with a blank or tab continues the header before it: "Subject: a" and
        // " b" go to the library as one.
        if (line.front() != ' ' && line.front() != '\t') flush();
        header += line;
    }
    // The last header has no successor to push it out. It must go in before dkim_eoh, which ends
    // the header phase.
    flush();
    check(dkim_eoh(dkim.get()));
    QByteArray end;  // the body's last two bytes
    for (;;) {
        QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) FileFailed(messageFile);
            break;
        }
        // Joined with the old end because a chunk can stop between CR and LF: "\r" kept from one
        // and "\n" from the next still give "\r\n".
        end = (end + chunk).right(2);
        check(dkim_body(dkim.get(), reinterpret_cast<u_char*>(chunk.data()),
                        static_cast<size_t>(chunk.size())));
    }
    // The transport ends the data with CR LF before the final dot, so the
    // receiver sees a last line ended even where the text was not.
    if (!end.isEmpty() && end != "\r\n") {
        char crlf[] = "\r\n";
        check(dkim_body(dkim.get(), reinterpret_cast<u_char*>(crlf), 2));
    }
    // The signature is computed here, so its header can be fetched only after this call.
    check(dkim_eom(dkim.get(), nullptr));
    u_char* value = nullptr;
    size_t length = 0;
    check(dkim_getsighdr_d(dkim.get(), std::strlen(kSignatureName), &value, &length));
    return QByteArray(kSignatureName) +
           QByteArray(reinterpret_cast<const char*>(value), static_cast<qsizetype>(length)) +
           "\r\n";
}

void DkimSigner::SignInPlace(const QString& messageFile) const {
    // Signed before the copy starts, so a refused message leaves the file as it was. A second call
    // puts another signature above the first.
    const QByteArray signature = Sign(messageFile);
    // The copy keeps the file's permissions and replaces it only when whole.
    QFile in(messageFile);
    QSaveFile out(messageFile);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) FileFailed(messageFile);
    if (out.write(signature) != signature.size()) FileFailed(messageFile);
    for (;;) {
        const QByteArray chunk = in.read(kChunk);
        // An empty chunk means the end or a read error; the error test before the commit tells
        // them apart, so a partial copy does not replace the message.
        if (chunk.isEmpty()) break;
        if (out.write(chunk) != chunk.size()) FileFailed(messageFile);
    }
    if (in.error() != QFileDevice::NoError || !out.commit()) FileFailed(messageFile);
}

QString DkimDnsRecord(const QString& keyFile) {
    DkimAlgorithm algorithm = DkimAlgorithm::Rsa;
    // The private key comes along with the public one but is not needed here; its holder wipes it
    // on return.
    Secret pem;
    QByteArray publicKey;
    ReadKey(keyFile, algorithm, pem.bytes, publicKey);
    return Record(algorithm, publicKey);
}

}  // namespace kestrom::mail
