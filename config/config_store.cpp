#include "config/config_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <QVariant>
#include <utility>

#include "config/damaged_copies.h"
#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::config {

namespace {

// INI files lose empty sections, so an empty section holds this key.
const QString kMarker = QStringLiteral(".");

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

bool Exists(QSettings& settings, const QString& section) {
    settings.beginGroup(section);
    const bool exists = !settings.allKeys().isEmpty();
    settings.endGroup();
    return exists;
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

QString AsText(const QVariant& value) {
    // An unquoted value with commas, written by hand, reads as a list.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

}  // namespace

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
        for (const QString& section : {kSmtpSection, kPop3Section, kNewsSection, kProgramSection}) {
            if (!Exists(settings, section)) settings.setValue(section + u'/' + kMarker, QString());
        }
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
    Commit(path_, [&](QSettings& settings) {
        if (!Exists(settings, section)) settings.setValue(section + u'/' + kMarker, QString());
    });
}

void ConfigStore::removeSection(const QString& section) {
    Commit(path_, [&](QSettings& settings) {
        if (!Exists(settings, section)) Raise(kNotFound);
        settings.remove(section);
    });
}

void ConfigStore::removeValue(const QString& section, const QString& name) {
    Commit(path_, [&](QSettings& settings) { settings.remove(section + u'/' + name); });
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
    if (name == kMarker || !settings.contains(name)) Raise(kNotFound);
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
    if (!CredentialProtection::IsProtected(text)) return ReadBuffer(stored, bufferSize);
    QString password = protection_.open(text).password.text();
    const WipeOnExit wipe{password};
    return ReadBuffer(password, bufferSize);
}

QList<UnopenedPassword> ConfigStore::unopenedPasswords() const {
    CheckReadable(path_);
    const QSettings settings(path_, QSettings::IniFormat);
    QList<UnopenedPassword> found;
    for (const QString& key : settings.allKeys()) {
        const QString stored = StripNull(Trim(AsText(settings.value(key))));
        if (!CredentialProtection::IsProtected(stored)) continue;
        const Opening opening = protection_.open(stored).opening;
        if (opening != Opening::Opened) found.append({key, stored, opening});
    }
    return found;
}

bool ConfigStore::holdsUnopened(const QString& section, const QString& name) const {
    try {
        const QString stored = StripNull(Trim(readStored(section, name)));
        return CredentialProtection::IsProtected(stored) &&
               protection_.open(stored).opening != Opening::Opened;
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
    if (trimmed.isEmpty()) {
        // A value this key cannot open may open again with the right key
        // file: only a password typed anew replaces it.
        if (holdsUnopened(section, name)) return;
        // No password has nothing to hide, and needs no key.
        writeStored(section, name, QString(), rule);
        return;
    }
    writeStored(section, name, protection_.protect(Secret::FromText(trimmed)), rule);
}

void ConfigStore::writeStored(const QString& section, const QString& name, const QString& stored,
                              Section rule) {
    Commit(path_, [&](QSettings& settings) {
        if (rule == Section::MustExist && !Exists(settings, section)) Raise(kNotFound);
        settings.setValue(section + u'/' + name, stored);
    });
}

}  // namespace kestrom::config
