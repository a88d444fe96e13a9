#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "config/credential_protection.h"
#include "config/keyring.h"
#include "config/store_errors.h"

namespace kestrom::config {

// The sections every installation has; created on first use.
inline const QString kSmtpSection = QStringLiteral("SMTP");
inline const QString kPop3Section = QStringLiteral("POP3");
inline const QString kNewsSection = QStringLiteral("News");
inline const QString kProgramSection = QStringLiteral("Program");
inline const QString kSubscribeSection = QStringLiteral("Program/Subscribe");
// The bounce mailbox; made by its first save.
inline const QString kBounceSection = QStringLiteral("Bounces");

// Read buffer sizes, in characters, room for a terminating NUL included.
inline constexpr int kValueBuffer = 128;
inline constexpr int kMessageTextBuffer = 1025;
inline constexpr int kMarkerBuffer = 8;
// A file's path: room for any the system takes.
inline constexpr int kPathBuffer = 4097;

// The per-user configuration file.
QString DefaultConfigPath();

// A stored value as a reader of the given buffer size sees it: refused with
// kMoreData when it does not fit, else trimmed of blanks and cut at its
// first NUL.
QString ReadBuffer(const QString& stored, int bufferSize);

// The leading decimal number of a text after its leading blanks (0 when it
// does not start with one), as a 16-bit value; err::Overflow beyond that.
int NumericValue(const QString& text);

// Whether a stored text is a password kept protected: sealed in the file,
// or in the keyring with a mark in the file.
bool IsProtectedForm(const QString& stored);

// A protected value that cannot be opened now.
struct UnopenedPassword {
    QString key;     // "POP3/Pop3Passwd"
    QString stored;  // the value as stored
    Opening opening;
};

// Sections of named text values in an INI file, addressed by paths such as
// "SMTP" or "Program/Subscribe/<list>". Every call reads or writes the file
// afresh, so nothing is cached between calls. Failures are thrown as
// KestromError: kNotFound for a missing section or value,
// kStoreUnreadable and kStoreUnwritable for the file itself.
//
// Passwords go into the keyring when one is set and answers; the file then
// holds only a mark naming the keyring's entry. Otherwise they are sealed in
// the file. Either form is read back whichever is at hand, and a password
// moves to the keyring, or back, when it is next saved.
class ConfigStore {
public:
    explicit ConfigStore(QString path);

    const QString& path() const { return path_; }
    // Not owned; null keeps every password sealed in the file.
    void setKeyring(Keyring* keyring) { keyring_ = keyring; }

    // Creates whichever installed section is missing. A damaged file is first
    // copied aside and then written again from what could be read of it; the
    // copy is "<file>.damaged", or "<file>.damaged.2" and up when earlier
    // copies are there, which are never replaced. Gives the copy's path, or
    // an empty text when the file was sound.
    QString EnsureInstalledSections();

    bool sectionExists(const QString& section) const;
    // kNotFound unless the section exists.
    void requireSection(const QString& section) const;
    // An empty section; nothing happens when it exists.
    void createSection(const QString& section);
    // Removes the section with everything below it; kNotFound when missing.
    // Keyring entries no value names any more go too.
    void removeSection(const QString& section);
    // Removes one value; nothing happens when it is not there.
    void removeValue(const QString& section, const QString& name);
    // The names of the sections directly below; kNotFound when missing.
    QStringList subsections(const QString& section) const;

    // The value exactly as stored.
    QString readStored(const QString& section, const QString& name) const;
    // The value through a read buffer of the given size (see ReadBuffer).
    QString readValue(const QString& section, const QString& name, int bufferSize) const;
    // The numeric value (see NumericValue).
    int readNumber(const QString& section, const QString& name, int bufferSize) const;
    // A password stored protected or, from an earlier installation, in plain
    // text; empty when it cannot be recovered.
    QString readPassword(const QString& section, const QString& name, int bufferSize) const;
    // Every protected value of the file that the user's key does not open.
    QList<UnopenedPassword> unopenedPasswords() const;
    const CredentialProtection& protection() const { return protection_; }

    enum class Section { MustExist, CreateIfMissing };
    // Stores the trimmed text.
    void writeValue(const QString& section, const QString& name, const QString& text,
                    Section rule = Section::MustExist);
    // Stores the text as it is, blanks included.
    void writeUntrimmed(const QString& section, const QString& name, const QString& text,
                        Section rule = Section::MustExist);
    // Stores the trimmed password in protected form: in the keyring when it
    // answers, else sealed. An empty password is stored empty, but leaves a
    // stored value that cannot be opened now as it is.
    void writePassword(const QString& section, const QString& name, const QString& password,
                       Section rule = Section::MustExist);

private:
    OpenedPassword open(const QString& stored) const;
    bool holdsUnopened(const QString& section, const QString& name) const;
    void writeStored(const QString& section, const QString& name, const QString& stored,
                     Section rule);
    // Removes the keyring entries of these stored values that no value of
    // the file names any more.
    void forgetUnnamed(const QStringList& stored);

    QString path_;
    CredentialProtection protection_;
    Keyring* keyring_ = nullptr;
};

}  // namespace kestrom::config
