#pragma once

#include <QString>
#include <QStringList>

#include "config/config_store.h"
#include "platform/ui.h"

// The program's settings procedures. Procedures that return int give 0 for
// success or the error number; readers named as giving a default never fail.
namespace kestrom::config {

inline const QString kNoSubscriptionLists = QStringLiteral("(No Subscription Lists available)");
// The mode every caller of GetSubscribeProfileList passes.
inline constexpr int kProfileListMode = 4;

// Sets the first-run marker unless it is set; an error shows the standard box.
void PutAppConfig(ConfigStore& store, Ui& ui);
// -1 when the options were saved once, 0 when not yet, else the error number.
int IsConfigInitialized(const ConfigStore& store);
int SetConfigInitialized(ConfigStore& store);

int PutNewsHost(ConfigStore& store, const QString& host);
// Empty when it cannot be read.
QString GetNewsHost(const ConfigStore& store);

// 0 when it cannot be read.
int GetShowTestSend(const ConfigStore& store);
// Empty when it cannot be read.
QString GetTestSendAddr(const ConfigStore& store);
// Failures are silent.
void PutTestSendAddr(ConfigStore& store, const QString& address);

// Empty when they cannot be read.
QString GetMsgHeader(const ConfigStore& store);
QString GetMsgFooter(const ConfigStore& store);

// 0 or 1 as stored; when it cannot be read, the error number (kNotFound
// for a missing value), which callers tell apart by its being above 1.
int GetRemoveOption(const ConfigStore& store);

// Empty when they cannot be read.
QString GetPop3Host(const ConfigStore& store);
QString GetPop3User(const ConfigStore& store);
QString GetPop3Pwd(const ConfigStore& store);

// A list's subscription profile. A missing profile or value gives an empty
// text quietly; any other failure shows the standard box and gives an empty
// text too.
QString GetSubscribeUser(const ConfigStore& store, Ui& ui, const QString& list);
QString GetSubscribePwd(const ConfigStore& store, Ui& ui, const QString& list);
// Both texts empty when the list has no profile; a value that cannot be read
// is empty.
int GetSubscribeProfile(const ConfigStore& store, const QString& list, QString& user,
                        QString& password);
// An empty user removes the list's profile (kNotFound when it has none);
// otherwise the profile is created or replaced.
int PutSubscribeProfile(ConfigStore& store, const QString& list, const QString& user,
                        const QString& password);
// Moves a list's profile to its new name; nothing happens without a profile.
int RenameSubscribeProfile(ConfigStore& store, Ui& ui, const QString& oldName,
                           const QString& newName);

struct SubscribeProfileList {
    QStringList names;  // the lists that have a profile
    QString text;       // what the drop-down list shows
};
SubscribeProfileList GetSubscribeProfileList(const ConfigStore& store, Ui& ui, int mode);

}  // namespace kestrom::config
