#pragma once

#include <QString>
#include <functional>

#include "database/list_database.h"

namespace kestrom {
class Ui;
}

namespace kestrom::shell {

// A saved message as the editor and the resource tree see it.
struct MessageRecord {
    QString name;
    QString subject;
    QString body;
};

inline constexpr int kNameLength = 32;
inline constexpr int kSubjectLength = 128;

// Stores the editor's message under the name: the row with that name
// (compared without regard to case) is replaced, else one is added. The
// name is cut to 32 characters and the subject to 128, all three trimmed.
int StoreMessage(database::Databases& dbs, const QString& name, const QString& subject,
                 const QString& body);
// Deletes the messages of that name; a failure is rolled back and not reported.
void DeleteMessage(database::Databases& dbs, const QString& name);

inline constexpr int kMailLists = 0;
inline constexpr int kMessages = 1;

// How many Mail Lists (tables of the lists database, the engine's own
// included) or saved messages there are; 0 after a reported failure.
int GetResNum(database::Databases& dbs, Ui& ui, int kind);

// Hands every Mail List (engine tables left out) or every saved message to
// the callback with its position from 1, in the database's order. A failure
// shows the standard box and gives its number; what was handed over stays.
int GetResNodes(database::Databases& dbs, Ui& ui, int kind,
                const std::function<void(int position, const QString& name)>& addList,
                const std::function<void(int position, const MessageRecord& message)>& addMessage);

}  // namespace kestrom::shell
