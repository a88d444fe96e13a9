#include "config/config_store.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QVariant>
#include <algorithm>
#include <iterator>
#include <utility>

#include "config/damaged_copies.h"
#include "config/value_names.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::config {

namespace {

// A section is there while it holds a key; an earlier version's
// placeholder counts, so its files read as they did.
bool Exists(QSettings& settings, const QString& section) {
    settings.beginGroup(section);
    const bool exists = !settings.allKeys().isEmpty();
    settings.endGroup();
    return exists;
}

// Earlier versions kept each empty section with this key; it is no value.
const QString kPlaceholder = QStringLiteral(".");

// INI files lose empty sections, so each installed section is made with a
// value whose empty text every reader takes as its default: no sender's
// name, no server, no certificates of one's own.
struct Installed {
    const QString& section;
    const QString& first;
};
const Installed kInstalled[] = {{kSmtpSection, kFromName},
                                {kPop3Section, kPop3Host},
                                {kNewsSection, kNntpHost},
                                {kProgramSection, kTrustedCerts}};

void Install(QSettings& settings, const Installed& installed) {
    if (!Exists(settings, installed.section)) {
        settings.setValue(installed.section + u'/' + installed.first, QString());
    }
}

// Run before Install, which then gives a section that held only its
// placeholder its first value.
void DropPlaceholders(QSettings& settings) {
    for (const QString& key : settings.allKeys()) {
        if (key == kPlaceholder || key.endsWith(u'/' + kPlaceholder)) settings.remove(key);
    }
}

using Snapshot = QList<std::pair<QString, QVariant>>;

struct WipeOnExit {
    QString& text;
    ~WipeOnExit() { Wipe(text); }
};

Snapshot TakeSnapshot(const QSettings& settings) {
    Snapshot all;
    for (const QString& key : settings.allKeys()) {
        if (!key.isEmpty()) all.append({key, settings.value(key)});
    }
    return all;
}

// Whether Qt reads the file whole. It drops a line it cannot parse (a line
// that is neither a [section], a ;comment nor a key=value), a file that is
// not UTF-8 text (UTF-16, say) and whatever follows a NUL byte; writing the
// file again would lose that part of what the user wrote. Qt's own status
// cannot tell: it is set only by the settings object that parsed the file.
bool IsDamaged(const QString& path) {
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0')) return true;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError()) return true;
    bool continued = false;  // the line before ended in a backslash
    for (QStringView line : QStringTokenizer(text, u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QStringView t = line.trimmed();
        const bool ok = continued || t.isEmpty() || t.startsWith(u';') ||
                        (t.startsWith(u'[') ? t.contains(u']') : t.contains(u'='));
        if (!ok) return true;
        continued = t.endsWith(u'\\');
    }
    return false;
}

// Not from the settings' status alone: Qt reports an access error too when it
// retries a save that failed before, while the file reads well.
void CheckReadable(const QString& path) {
    const QFileInfo file(path);
    if (file.exists() && !(file.isFile() && file.isReadable())) Raise(kStoreUnreadable);
    if (IsDamaged(path)) Raise(kStoreUnreadable);
}

// Qt keeps the parsed file for the whole process, unsaved changes included.
// When saving fails, the process's view is put back to what the file holds,
// so that no later reader sees a value that was never stored.
template <typename Change>
void Commit(const QString& path, Change&& change) {
    // A damaged file is written only after its repair has copied it aside.
    if (IsDamaged(path)) Raise(kStoreUnwritable);
    QSettings settings(path, QSettings::IniFormat);
    const Snapshot before = TakeSnapshot(settings);
    if (settings.status() != QSettings::NoError) Raise(kStoreUnwritable);
    change(settings);
    settings.sync();
    if (settings.status() == QSettings::NoError) return;
    settings.clear();
    for (const auto& [key, value] : before) settings.setValue(key, value);
    Raise(kStoreUnwritable);
}

// The mark of a password kept in the keyring, followed by its entry's name.
const QString kKeyringMark = QStringLiteral("keyring:");

bool IsInKeyring(const QString& stored) { return stored.startsWith(kKeyringMark); }

QString EntryOf(const QString& stored) { return stored.mid(kKeyringMark.size()); }

// Each save makes a new entry: a mark moved with a renamed list keeps
// naming its own, and an entry is never written over before the file
// names the new one.
QString NewEntry(const QString& section, const QString& name) {
    const quint64 tag = QRandomGenerator::system()->generate64();
    return section + u'/' + name + u' ' + QString::number(tag, 16).rightJustified(16, u'0');
}

QString AsText(const QVariant& value) {
    // An unquoted value with commas, written by hand, reads as a list.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

// The stored values of the file, or of one section, that are kept in the
// keyring.
QStringList KeyringMarks(const QSettings& settings) {
    QStringList marks;
    for (const QString& key : settings.allKeys()) {
        const QString stored = StripNull(Trim(AsText(settings.value(key))));
        if (IsInKeyring(stored)) marks.append(stored);
    }
    return marks;
}

}  // namespace

bool IsProtectedForm(const QString& stored) {
    return CredentialProtection::IsProtected(stored) || IsInKeyring(stored);
}

QString DefaultConfigPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Dunmarsh/Kestrom.conf");
}

QString ReadBuffer(const QString& stored, int bufferSize) {
    qsizetype length = stored.size();
    if (length > 0 && stored.back() == QChar(u'\0')) --length;
    if (length > bufferSize - 1) Raise(kMoreData);
    // Padding the buffer with blanks would change nothing: the trim takes them.
    return StripNull(Trim(stored));
}

int NumericValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 32768) Raise(err::Overflow);
    }
    if (negative) value = -value;
    if (value > 32767) Raise(err::Overflow);
    return static_cast<int>(value);
}

ConfigStore::ConfigStore(QString path)
    : path_(std::move(path)), protection_(KeyFilePathFor(path_)) {}

QString ConfigStore::EnsureInstalledSections() {
    const bool damaged = IsDamaged(path_);
    Snapshot readable;
    {
        QSettings settings(path_, QSettings::IniFormat);
        readable = TakeSnapshot(settings);
        if (settings.status() == QSettings::AccessError) Raise(kStoreUnreadable);
        if (!damaged) readable.clear();
    }
    QString copy;
    if (damaged) {
        // The user's own text is kept whole beside the file written anew.
        copy = CopyAside(path_);
        if (copy.isEmpty() || !QFile::remove(path_)) Raise(kStoreUnwritable);
    }
    Commit(path_, [&](QSettings& settings) {
        for (const auto& [key, value] : readable) settings.setValue(key, value);
        DropPlaceholders(settings);
        for (const Installed& installed : kInstalled) Install(settings, installed);
    });
    return copy;
}

bool ConfigStore::sectionExists(const QString& section) const {
    CheckReadable(path_);
    QSettings settings(path_, QSettings::IniFormat);
    return Exists(settings, section);
}

void ConfigStore::requireSection(const QString& section) const {
    if (!sectionExists(section)) Raise(kNotFound);
}

void ConfigStore::createSection(const QString& section) {
    const auto* installed = std::find_if(std::cbegin(kInstalled), std::cend(kInstalled),
                                         [&](const Installed& i) { return i.section == section; });
    // Any other section is made by its first value.
    if (installed == std::cend(kInstalled)) Raise(err::InvalidCall);
    Commit(path_, [&](QSettings& settings) { Install(settings, *installed); });
}

void ConfigStore::removeSection(const QString& section) {
    QStringList gone;
    Commit(path_, [&](QSettings& settings) {
        if (!Exists(settings, section)) Raise(kNotFound);
        settings.beginGroup(section);
        gone = KeyringMarks(settings);
        settings.endGroup();
        settings.remove(section);
    });
    forgetUnnamed(gone);
}

void ConfigStore::removeValue(const QString& section, const QString& name) {
    QString gone;
    Commit(path_, [&](QSettings& settings) {
        gone = StripNull(Trim(AsText(settings.value(section + u'/' + name))));
        settings.remove(section + u'/' + name);
    });
    forgetUnnamed({gone});
}

QStringList ConfigStore::subsections(const QString& section) const {
    CheckReadable(path_);
    QSettings settings(path_, QSettings::IniFormat);
    if (!Exists(settings, section)) Raise(kNotFound);
    settings.beginGroup(section);
    return settings.childGroups();
}

QString ConfigStore::readStored(const QString& section, const QString& name) const {
    CheckReadable(path_);
    QSettings settings(path_, QSettings::IniFormat);
    if (!Exists(settings, section)) Raise(kNotFound);
    settings.beginGroup(section);
    if (name == kPlaceholder || !settings.contains(name)) Raise(kNotFound);
    return AsText(settings.value(name));
}

QString ConfigStore::readValue(const QString& section, const QString& name, int bufferSize) const {
    return ReadBuffer(readStored(section, name), bufferSize);
}

int ConfigStore::readNumber(const QString& section, const QString& name, int bufferSize) const {
    return NumericValue(readValue(section, name, bufferSize));
}

QString ConfigStore::readPassword(const QString& section, const QString& name,
                                  int bufferSize) const {
    const QString stored = readStored(section, name);
    const QString text = StripNull(Trim(stored));
    if (!IsProtectedForm(text)) return ReadBuffer(stored, bufferSize);
    QString password = open(text).password.text();
    const WipeOnExit wipe{password};
    return ReadBuffer(password, bufferSize);
}

OpenedPassword ConfigStore::open(const QString& stored) const {
    if (!IsInKeyring(stored)) return protection_.open(stored);
    OpenedPassword result;
    result.opening = Opening::NoKeyring;
    if (keyring_ == nullptr) return result;
    switch (keyring_->read(EntryOf(stored), result.password)) {
        case Keyring::Answer::Done:
            result.opening = Opening::Opened;
            break;
        case Keyring::Answer::NotFound:
            result.opening = Opening::NotInKeyring;
            break;
        case Keyring::Answer::NoAnswer:
            break;
    }
    return result;
}

QList<UnopenedPassword> ConfigStore::unopenedPasswords() const {
    CheckReadable(path_);
    const QSettings settings(path_, QSettings::IniFormat);
    QList<UnopenedPassword> found;
    for (const QString& key : settings.allKeys()) {
        const QString stored = StripNull(Trim(AsText(settings.value(key))));
        if (!IsProtectedForm(stored)) continue;
        const Opening opening = open(stored).opening;
        if (opening != Opening::Opened) found.append({key, stored, opening});
    }
    return found;
}

bool ConfigStore::holdsUnopened(const QString& section, const QString& name) const {
    try {
        const QString stored = StripNull(Trim(readStored(section, name)));
        return IsProtectedForm(stored) && open(stored).opening != Opening::Opened;
    } catch (const KestromError&) {
        return false;
    }
}

void ConfigStore::writeValue(const QString& section, const QString& name, const QString& text,
                             Section rule) {
    writeStored(section, name, Trim(text), rule);
}

void ConfigStore::writeUntrimmed(const QString& section, const QString& name, const QString& text,
                                 Section rule) {
    writeStored(section, name, text, rule);
}

void ConfigStore::writePassword(const QString& section, const QString& name,
                                const QString& password, Section rule) {
    QString trimmed = Trim(password);
    const WipeOnExit wipe{trimmed};
    // A value that cannot be opened now may open again with the right key
    // file or once the keyring is back: only a password typed anew
    // replaces it.
    if (trimmed.isEmpty() && holdsUnopened(section, name)) return;
    QString before;
    try {
        before = StripNull(Trim(readStored(section, name)));
    } catch (const KestromError&) {
        // Nothing stored before.
    }
    // No password has nothing to hide, and needs no key.
    QString stored;
    QString entry;
    if (!trimmed.isEmpty()) {
        const Secret secret = Secret::FromText(trimmed);
        if (keyring_ != nullptr) {
            entry = NewEntry(section, name);
            if (keyring_->write(entry, secret) == Keyring::Answer::Done) {
                stored = kKeyringMark + entry;
            } else {
                entry.clear();
            }
        }
        if (stored.isEmpty()) stored = protection_.protect(secret);
    }
    try {
        writeStored(section, name, stored, rule);
    } catch (const KestromError&) {
        if (!entry.isEmpty()) keyring_->remove(entry);
        throw;
    }
    forgetUnnamed({before});
}

void ConfigStore::forgetUnnamed(const QStringList& stored) {
    if (keyring_ == nullptr) return;
    QStringList named;
    try {
        CheckReadable(path_);
        named = KeyringMarks(QSettings(path_, QSettings::IniFormat));
    } catch (const KestromError&) {
        // A file that cannot be read may still name them.
        return;
    }
    for (const QString& value : stored) {
        // An entry that cannot be removed now only stays in the keyring.
        if (IsInKeyring(value) && !named.contains(value)) keyring_->remove(EntryOf(value));
    }
}

void ConfigStore::writeStored(const QString& section, const QString& name, const QString& stored,
                              Section rule) {
    Commit(path_, [&](QSettings& settings) {
        if (rule == Section::MustExist && !Exists(settings, section)) Raise(kNotFound);
        settings.setValue(section + u'/' + name, stored);
    });
}

}  // namespace kestrom::config
