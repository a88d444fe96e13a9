/*
 * Reads and writes the program's settings as named values in sections of a ConfigStore that the
 * caller passes in, and keeps nothing between calls. Store failures arrive as KestromError
 * exceptions and become an error number, an empty or zero default, or a message box, so the
 * procedures differ mainly in how a failure looks to the caller. Subscription profiles are
 * subsections of one parent section, named after their list, and ProfileSection builds the path
 * for reading, saving and renaming alike. Renaming combines these steps: it reads the old profile,
 * writes the new one, then removes the old.
 */
#include "config/configuration.h"

#include <QCoreApplication>

#include "config/store_calls.h"
#include "config/value_names.h"
#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::config {

namespace {

// Subsection names longer than this buffer cannot be enumerated.
constexpr int kProfileNameBuffer = 100;
QString DiagnosticTitle() {
    return QCoreApplication::translate("kestrom::config::Messages", "Kestrom Support Information");
}

bool IsNotFound(const KestromError& error) { return error.number() == kNotFound; }

// The section of a list's profile; empty for a name that no list can have,
// which would otherwise address the parent of all profiles.
QString ProfileSection(const QString& list) {
    const QString name = Trim(list);
    // A name such as "a/b" is refused because its slash would address a section nested below
    // another profile.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')) return {};
    return kSubscribeSection + u'/' + name;
}

// Selects the store's reader: Text for ordinary values, Password for the usable password, Stored
// for the text as it is kept, which a rename carries over.
enum class Kind { Text, Password, Stored };

QString ReadProfileValue(const ConfigStore& store, Ui& ui, const QString& list, const QString& name,
                         Kind kind, const QString& title) {
    try {
        const QString section = ProfileSection(list);
        // A name that no list can have reads like a list without a profile: empty, with no box.
        if (section.isEmpty()) return {};
        switch (kind) {
            case Kind::Password:
                return store.readPassword(section, name, kValueBuffer);
            case Kind::Stored:
                return store.readStored(section, name);
            case Kind::Text:
                break;
        }
        return store.readValue(section, name, kValueBuffer);
    } catch (const KestromError& e) {
        // A list without a profile is an ordinary case, so only other failures are shown. The
        // result is empty either way, and the caller cannot tell the two apart.
        if (!IsNotFound(e)) ReportError(ui, e, title);
        return {};
    }
}

void ShowEnumerationFailure(Ui& ui, int returnValue, const QString& valueRead) {
    const QStringList lines = {
        QStringLiteral("Inside Sub: \tGetSubscribeProfileList()"),
        QStringLiteral("Function called: \tQSettings::childGroups()"),
        QStringLiteral("Return value: \t") + QString::number(returnValue),
        QStringLiteral("Registry Value: \t") + valueRead,
    };
    ui.beep();
    ui.messageBox(lines.join(u'\n'), DiagnosticTitle(), Icon::Exclamation);
}

}  // namespace

void PutAppConfig(ConfigStore& store, Ui& ui) {
    try {
        const int initialized = IsConfigInitialized(store);
        // -1 means the marker is already set, not a failure, so it has to be sorted out before the
        // status goes to RaiseIfFailed. Only 0 leads on to writing the marker.
        if (initialized == -1) return;
        RaiseIfFailed(initialized);
        RaiseIfFailed(SetConfigInitialized(store));
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("PutAppConfig()"));
    }
}

int IsConfigInitialized(const ConfigStore& store) {
    try {
        // Outside the inner try on purpose: a missing section is returned as an error number,
        // while a missing value inside an existing section gives 0.
        store.requireSection(kProgramSection);
        try {
            // Any stored text other than "1" counts as not yet initialized.
            return store.readValue(kProgramSection, kInitConfig, kMarkerBuffer) == u"1" ? -1 : 0;
        } catch (const KestromError& e) {
            if (IsNotFound(e)) return 0;
            throw;
        }
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

int SetConfigInitialized(ConfigStore& store) {
    return StatusOfRun(
        [&] { store.writeValue(kProgramSection, kInitConfig, QStringLiteral("1")); });
}

int PutNewsHost(ConfigStore& store, const QString& host) {
    return StatusOfRun([&] { store.writeValue(kNewsSection, kNntpHost, host); });
}

QString GetNewsHost(const ConfigStore& store) {
    return TextOrEmpty(store, kNewsSection, kNntpHost, kValueBuffer);
}

int GetShowTestSend(const ConfigStore& store) {
    // A stored 0 and a failed read look alike here, unlike in GetRemoveOption, which hands back
    // the error number.
    return Quietly([&] { return store.readNumber(kSmtpSection, kShowTestSend, kValueBuffer); });
}

QString GetTestSendAddr(const ConfigStore& store) {
    return TextOrEmpty(store, kSmtpSection, kTestSendAddr, kValueBuffer);
}

void PutTestSendAddr(ConfigStore& store, const QString& address) {
    StatusOfRun([&] { store.writeValue(kSmtpSection, kTestSendAddr, address); });
}

QString GetMsgHeader(const ConfigStore& store) {
    return TextOrEmpty(store, kSmtpSection, kMsgHeader, kMessageTextBuffer);
}

QString GetMsgFooter(const ConfigStore& store) {
    return TextOrEmpty(store, kSmtpSection, kMsgFooter, kMessageTextBuffer);
}

int GetRemoveOption(const ConfigStore& store) {
    try {
        return store.readNumber(kSmtpSection, kRemoveOption, kValueBuffer);
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

QString GetPop3Host(const ConfigStore& store) {
    return TextOrEmpty(store, kPop3Section, kPop3Host, kValueBuffer);
}

QString GetPop3User(const ConfigStore& store) {
    return TextOrEmpty(store, kPop3Section, kPop3User, kValueBuffer);
}

QString GetPop3Pwd(const ConfigStore& store) {
    return Quietly([&] { return store.readPassword(kPop3Section, kPop3Passwd, kValueBuffer); });
}

QString GetSubscribeUser(const ConfigStore& store, Ui& ui, const QString& list) {
    return ReadProfileValue(store, ui, list, kPopUser, Kind::Text,
                            QStringLiteral("GetSubscribeUser()"));
}

QString GetSubscribePwd(const ConfigStore& store, Ui& ui, const QString& list) {
    return ReadProfileValue(store, ui, list, kPopPwd, Kind::Password,
                            QStringLiteral("GetSubscribePwd()"));
}

int GetSubscribeProfile(const ConfigStore& store, const QString& list, QString& user,
                        QString& password) {
    // Cleared before anything can return, so the caller's earlier texts never pass for this list's
    // profile.
    user.clear();
    password.clear();
    try {
        const QString section = ProfileSection(list);
        // No profile is reported as success, so callers recognise it by the empty user, not by the
        // status.
        if (section.isEmpty() || !store.sectionExists(section)) return 0;
        user = TextOrEmpty(store, section, kPopUser, kValueBuffer);
        password = Quietly([&] { return store.readPassword(section, kPopPwd, kValueBuffer); });
        return 0;
    } catch (const KestromError& e) {
        user.clear();
        password.clear();
        return StatusOf(e);
    }
}

int PutSubscribeProfile(ConfigStore& store, const QString& list, const QString& user,
                        const QString& password) {
    return StatusOfRun([&] {
        const QString section = ProfileSection(list);
        // A blank user asks for removal, whatever the password is. Trim serves only this test; the
        // user is written below as it was given.
        if (Trim(user).isEmpty()) {
            // With an unusable name there is nothing to remove, hence kNotFound; saving under such
            // a name is an InvalidCall instead.
            if (section.isEmpty()) Raise(kNotFound);
            store.removeSection(section);
            return;
        }
        if (section.isEmpty()) Raise(err::InvalidCall);
        // The user first: a profile exists only while it has one.
        store.writeValue(section, kPopUser, user, ConfigStore::Section::CreateIfMissing);
        store.writePassword(section, kPopPwd, password, ConfigStore::Section::CreateIfMissing);
    });
}

int RenameSubscribeProfile(ConfigStore& store, Ui& ui, const QString& oldName,
                           const QString& newName) {
    // Under one name the put and the removal below would meet in one section
    // and lose the profile.
    if (Trim(oldName) == Trim(newName)) return 0;
    const QString user = GetSubscribeUser(store, ui, oldName);
    // Without a user there is nothing to move. If the read failed for a reason other than a
    // missing value, GetSubscribeUser has already shown its box.
    if (user.isEmpty()) return 0;
    // A protected password moves as it is stored, so one that cannot be
    // opened now stays for the right key or keyring; a plain one is
    // protected now.
    const QString stored = ReadProfileValue(store, ui, oldName, kPopPwd, Kind::Stored,
                                            QStringLiteral("GetSubscribePwd()"));
    // The text is tidied only for this test; the write below passes on the stored text unchanged.
    const bool sealed = IsProtectedForm(StripNull(Trim(stored)));
    // Opened only when the stored form is plain, so moving a protected password needs no key.
    QString password = sealed ? QString() : GetSubscribePwd(store, ui, oldName);
    const int status = StatusOfRun([&] {
        const QString section = ProfileSection(newName);
        if (section.isEmpty()) Raise(err::InvalidCall);
        const auto rule = ConfigStore::Section::CreateIfMissing;
        store.writeValue(section, kPopUser, user, rule);
        if (sealed) {
            store.writeUntrimmed(section, kPopPwd, stored, rule);
        } else {
            store.writePassword(section, kPopPwd, password, rule);
        }
    });
    // Comes before the status check so that the plain password is wiped whether or not the writes
    // succeeded.
    Wipe(password);
    // The old profile is removed only once the new one is written. Renaming "A" to "B" writes B
    // first, and a failure there leaves A as it was.
    if (status != 0) return status;
    // The empty user selects the removal branch of PutSubscribeProfile.
    return PutSubscribeProfile(store, oldName, {}, {});
}

SubscribeProfileList GetSubscribeProfileList(const ConfigStore& store, Ui& ui, int mode) {
    SubscribeProfileList list;
    try {
        QStringList sections;
        try {
            sections = store.subsections(kSubscribeSection);
        } catch (const KestromError& e) {
            // Without any profile there is no parent section: an empty list.
            if (!IsNotFound(e)) throw;
        }
        for (const QString& name : sections) {
            // One place of the buffer is set aside, so a name of 99 characters passes and one of
            // 100 stops the listing. Names gathered before it stay in the list; those after it are
            // not looked at.
            if (name.size() > kProfileNameBuffer - 1) {
                ShowEnumerationFailure(ui, kMoreData, name);
                break;
            }
            list.names.append(Trim(StripNull(name)));
        }
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("GetSubscribeProfileList()"));
    }
    // Also reached after a reported error, with whatever names were gathered. With none,
    // kProfileListMode shows the placeholder and other modes leave the text empty.
    if (!list.names.isEmpty()) {
        list.text = list.names.first();
    } else if (mode == kProfileListMode) {
        list.text = kNoSubscriptionLists;
    }
    return list;
}

}  // namespace kestrom::config
