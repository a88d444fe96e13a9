#pragma once

// DKIM signatures (relaxed/relaxed, RSA-SHA256 or Ed25519-SHA256) for the
// message file a send writes once: the file as it goes on the wire, CR LF
// line ends, before the transport's dot-stuffing.

#include <QByteArray>
#include <QString>
#include <memory>

namespace kestrom::mail {

// The key file cannot be read, is damaged or is protected by a pass phrase.
inline constexpr int kDkimKeyUnreadable = 981;
// The file holds no private key of a kind DKIM signs with (RSA of 2048 bits
// or more, Ed25519).
inline constexpr int kDkimKeyType = 982;
// The signing domain or the selector is no DNS name.
inline constexpr int kDkimDomain = 983;
inline constexpr int kDkimSelector = 984;
// The signing library refused the message.
inline constexpr int kDkimSigning = 985;

enum class DkimAlgorithm { Rsa, Ed25519 };

struct DkimSettings {
    QString keyFile;
    QString domain;
    QString selector;
};

class DkimSigner {
public:
    // Reads and checks the key, the domain and the selector: the errors above.
    explicit DkimSigner(const DkimSettings& settings);
    ~DkimSigner();
    DkimSigner(const DkimSigner&) = delete;
    DkimSigner& operator=(const DkimSigner&) = delete;

    DkimAlgorithm algorithm() const;

    // The "DKIM-Signature:" header for the message file, folded, CR LF at the
    // end, to go before the file's first line. The file is read as a stream.
    // Errors: 57 for the file, kDkimSigning.
    QByteArray Sign(const QString& messageFile) const;
    // Puts the signature at the top of the message file.
    void SignInPlace(const QString& messageFile) const;

    // The TXT record to publish at DnsName(): "v=DKIM1; k=rsa; p=...".
    QString DnsRecord() const;
    // "selector._domainkey.domain"
    QString DnsName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The TXT record for the key in the file, for showing before anything is
// signed. Errors as for the key of DkimSigner.
QString DkimDnsRecord(const QString& keyFile);

}  // namespace kestrom::mail
