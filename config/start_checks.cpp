/*
 * Checks the settings file and the stored passwords at start and tells the user what is wrong with
 * them. CheckSettingsAtStart first has the store create or repair its sections, then
 * TellUnopenedPasswords collects the passwords that could not be opened. PasswordName turns their
 * keys into names for the user, Why puts together the reasons and remedies, and Mark makes the
 * short marks that are kept in the store, so that the next start can tell old failures from new
 * ones.
 */
#include "config/start_checks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "config/value_names.h"
#include "platform/kestrom_error.h"

namespace kestrom::config {

namespace {

const QString kTitle = QStringLiteral("Kestrom");

void Tell(Ui& ui, const QString& text) {
    ui.beep();
    ui.messageBox(text, kTitle, Icon::Exclamation);
}

// For display only; the paths handed to the store keep their own form.
QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

// One line of the password list: the rank orders the names, and profiles share one rank.
struct Named {
    int rank;  // servers first, in the order of the Options dialog
    QString name;
};

// What the user knows the password by.
Named PasswordName(const QString& key) {
    const std::pair<const QString&, const char*> servers[] = {{kSmtpSection, "the SMTP server"},
                                                              {kPop3Section, "the POP3 server"},
                                                              {kNewsSection, "the news server"}};
    for (int i = 0; i < 3; ++i) {
        // Exactly one slash means a value directly in the server's section; a key with a deeper
        // path is left to the tests below.
        if (key.startsWith(servers[i].first + u'/') && key.count(u'/') == 1) {
            return {i, QString::fromLatin1(servers[i].second)};
        }
    }
    const QString profiles = kSubscribeSection + u'/';
    if (key.startsWith(profiles) && key.endsWith(u'/' + kPopPwd)) {
        // Cuts the list's name out between the prefix and "/PopPwd". With the prefix
        // "Program/Subscribe/", the key "Program/Subscribe/News/PopPwd" gives 29 - 18 - 6 - 1 = 4
        // characters, "News". A list name with a slash in it comes out whole.
        const QString list =
            key.mid(profiles.size(), key.size() - profiles.size() - kPopPwd.size() - 1);
        return {3, QCoreApplication::translate("kestrom::config::StartChecks",
                                               "the subscription profile of \"%1\"")
                       .arg(list)};
    }
    if (key == kBounceSection + u'/' + kBouncePasswd)
        return {4,
                QCoreApplication::translate("kestrom::config::StartChecks", "the bounce mailbox")};
    // An unknown key is shown as it is and sorted last, so no password goes unmentioned.
    return {5, key};
}

// A mark of one stored value: the same value is told once, a value stored
// anew again when it cannot be opened either.
QString Mark(const UnopenedPassword& value) {
    // The key is part of the hash, so equal stored texts under two keys get different marks.
    // Sixteen hex digits hold no blank, which lets the marks be joined and split at blanks.
    return QString::fromLatin1(QCryptographicHash::hash((value.key + u'\n' + value.stored).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(16));
}

// Counts every other state as sealed, so a new Opening value that concerns the keyring must be
// added here.
bool IsSealed(Opening opening) {
    return opening != Opening::NoKeyring && opening != Opening::NotInKeyring;
}

// Why they cannot be read, and how they can be again: the key file's fault
// for sealed values, the keyring's for those kept there.
QString Why(const QList<UnopenedPassword>& unopened, const QString& keyFile,
            const QString& keyCopy) {
    QStringList why;
    QStringList again;
    // The first sealed value alone decides which key file sentence is used; the others are taken
    // to share its cause.
    const auto sealed = std::find_if(unopened.cbegin(), unopened.cend(),
                                     [](const UnopenedPassword& u) { return IsSealed(u.opening); });
    if (sealed != unopened.cend()) {
        const QString file =
            QCoreApplication::translate("kestrom::config::StartChecks", "The password key file ") +
            Shown(keyFile);
        // A copy moved aside in this run explains the failure best, so it goes before the state of
        // the single value.
        if (!keyCopy.isEmpty()) {
            why.append(file + QCoreApplication::translate("kestrom::config::StartChecks",
                                                          " was damaged; it is kept as %1.")
                                  .arg(Shown(keyCopy)));
        } else if (sealed->opening == Opening::NoKey) {
            why.append(file +
                       QCoreApplication::translate("kestrom::config::StartChecks", " is missing."));
        } else if (sealed->opening == Opening::BadKey) {
            why.append(file + QCoreApplication::translate("kestrom::config::StartChecks",
                                                          " cannot be read."));
        } else {
            why.append(file + QCoreApplication::translate(
                                  "kestrom::config::StartChecks",
                                  " does not open them: they were stored with another "
                                  "key, or they are damaged."));
        }
        again.append(
            QCoreApplication::translate("kestrom::config::StartChecks", "with the right key file"));
    }
    const auto has = [&](Opening opening) {
        return std::any_of(unopened.cbegin(), unopened.cend(),
                           [&](const UnopenedPassword& u) { return u.opening == opening; });
    };
    if (has(Opening::NoKeyring))
        why.append(QCoreApplication::translate("kestrom::config::StartChecks",
                                               "The desktop keyring does not answer."));
    if (has(Opening::NotInKeyring)) {
        why.append(QCoreApplication::translate(
            "kestrom::config::StartChecks",
            "The desktop keyring does not hold them, or it is locked."));
    }
    // Both keyring states have the same remedy, so it is added once even when both occur.
    if (has(Opening::NoKeyring) || has(Opening::NotInKeyring)) {
        again.append(QCoreApplication::translate("kestrom::config::StartChecks",
                                                 "once the keyring is back and unlocked"));
    }
    // arg applies only to the last text, not to the joined reasons, so a percent sign in a path
    // there is not taken for a placeholder. With both remedies the sentence reads "with the right
    // key file or once the keyring is back and unlocked".
    return why.join(u' ') + QCoreApplication::translate(
                                "kestrom::config::StartChecks",
                                "\n\nEnter these passwords again in the Options dialog. The stored "
                                "values are kept as they are: %1 they can be read again.")
                                .arg(again.join(QCoreApplication::translate(
                                    "kestrom::config::StartChecks", " or ")));
}

void TellUnopenedPasswords(ConfigStore& store, Ui& ui) {
    const QString keyCopy = store.protection().moveUnusableKeyAside();
    const QList<UnopenedPassword> unopened = store.unopenedPasswords();
    QStringList told;
    try {
        // Skipping empty parts makes an empty text an empty list, which then equals an empty list
        // of marks below.
        told =
            store.readStored(kProgramSection, kUnopenedPasswords).split(u' ', Qt::SkipEmptyParts);
    } catch (const KestromError&) {
        // Nothing was told before.
    }
    QStringList marks;
    std::vector<Named> named;
    bool untold = false;
    for (const UnopenedPassword& value : unopened) {
        marks.append(Mark(value));
        // One new mark is enough for a box, and that box names all unopened passwords, not just
        // the new one.
        untold = untold || !told.contains(marks.back());
        named.push_back(PasswordName(value.key));
    }
    // Stable, so that profiles, which share a rank, stay in the store's order.
    std::stable_sort(named.begin(), named.end(),
                     [](const Named& a, const Named& b) { return a.rank < b.rank; });
    QStringList names;
    for (const Named& n : named) {
        if (!names.contains(n.name)) names.append(n.name);
    }
    if (untold) {
        // Both arguments go into one arg call, so a "%2" within a list's name is not replaced in
        // turn.
        Tell(ui,
             QCoreApplication::translate("kestrom::config::StartChecks",
                                         "Kestrom cannot read the stored passwords of %1.\n\n%2")
                 .arg(names.join(QStringLiteral(", ")),
                      Why(unopened, store.protection().keyFile(), keyCopy)));
    }
    // The marks are replaced, not added to: a password that opens again loses its mark and is told
    // anew if it fails later. A mere change of order is stored without a box.
    if (marks == told) return;
    // A store that cannot keep the marks only means being told again.
    if (marks.isEmpty()) {
        store.removeValue(kProgramSection, kUnopenedPasswords);
    } else {
        store.writeValue(kProgramSection, kUnopenedPasswords, marks.join(u' '));
    }
}

}  // namespace

void CheckSettingsAtStart(ConfigStore& store, Ui& ui) {
    try {
        // Comes first, so the passwords are looked up in a repaired store; if it throws, the
        // password check is skipped too. An empty result means there is no damaged copy to tell
        // of.
        if (const QString copy = store.EnsureInstalledSections(); !copy.isEmpty()) {
            Tell(ui, QCoreApplication::translate(
                         "kestrom::config::StartChecks",
                         "The settings file %1 was damaged. Kestrom kept what it could "
                         "read of it; every other setting is back to its default.\n\n"
                         "The damaged file is kept as %2.")
                         .arg(Shown(store.path()), Shown(copy)));
        }
        TellUnopenedPasswords(store, ui);
    } catch (const KestromError&) {
        // Every reader reports a store it cannot use when it needs it.
    }
}

}  // namespace kestrom::config
