#include "mail/dkim_settings.h"

#include <QCoreApplication>

#include "platform/kestrom_error.h"

namespace kestrom::mail {

namespace {

constexpr qsizetype kTxtString = 255;

[[noreturn]] void Incomplete(const config::DkimValues& v) {
    QStringList missing;
    if (v.domain.isEmpty())
        missing << QCoreApplication::translate("kestrom::mail::SendTexts", "the signing domain");
    if (v.selector.isEmpty())
        missing << QCoreApplication::translate("kestrom::mail::SendTexts", "the selector");
    if (v.keyFile.isEmpty())
        missing << QCoreApplication::translate("kestrom::mail::SendTexts", "the private key file");
    const QString text =
        missing.size() == 3
            ? QCoreApplication::translate("kestrom::mail::SendTexts",
                                          "DKIM signing needs the signing domain, the selector "
                                          "and the private key file; all three are missing.")
        : missing.size() == 2
            ? QCoreApplication::translate("kestrom::mail::SendTexts",
                                          "DKIM signing needs the signing domain, the selector "
                                          "and the private key file; %1 and %2 are missing.")
                  .arg(missing[0], missing[1])
            : QCoreApplication::translate("kestrom::mail::SendTexts",
                                          "DKIM signing needs the signing domain, the selector "
                                          "and the private key file; %1 is missing.")
                  .arg(missing[0]);
    throw KestromError(kDkimIncomplete, text);
}

}  // namespace

std::shared_ptr<const DkimSigner> MakeDkimSigner(const config::DkimValues& values) {
    if (values.isEmpty()) return nullptr;
    if (values.domain.isEmpty() || values.selector.isEmpty() || values.keyFile.isEmpty())
        Incomplete(values);
    return std::make_shared<const DkimSigner>(
        DkimSettings{values.keyFile, values.domain, values.selector});
}

std::shared_ptr<const DkimSigner> GetDkimSigner(const config::ConfigStore& store) {
    return MakeDkimSigner(config::GetDkimValues(store));
}

config::DkimRecord CheckDkimKey(const config::DkimValues& values) {
    const std::shared_ptr<const DkimSigner> signer = MakeDkimSigner(values);
    if (!signer) Incomplete(values);
    return {signer->DnsName(), TxtStrings(signer->DnsRecord())};
}

QStringList TxtStrings(const QString& text) {
    QStringList out;
    for (qsizetype at = 0; at < text.size(); at += kTxtString) out << text.mid(at, kTxtString);
    return out;
}

}  // namespace kestrom::mail
