/*
 * Reads and writes the saved messages in MainDb and reads the mail lists from ListDb, where each
 * table but the engine's own is one list. StoreMessage() and DeleteMessage() change rows inside a
 * transaction, while GetResNum() and GetResNodes() supply a count and then the entries through
 * callbacks. Errors of type KestromError end here: depending on the function they become a status
 * number, a zero count, a message box or silence.
 */
#include "shell/message_store.h"

#include "platform/error_catalogue.h"
#include "platform/error_report.h"
#include "platform/kestrom_error.h"
#include "platform/text.h"

namespace kestrom::shell {

using database::Databases;
using database::Recordset;
using database::RecordsetOption;
using database::RecordsetType;

using database::Opened;

int StoreMessage(Databases& dbs, const QString& name, const QString& subject, const QString& body) {
    try {
        std::unique_ptr<Recordset> rs =
            Opened(dbs.MainDb)
                .openTable(QStringLiteral("Messages"), RecordsetType::Updatable,
                           RecordsetOption::DenyWrite);
        // The search leaves the recordset on the matching row, which is the one edit() then
        // overwrites.
        const bool found = rs->findFirst(QStringLiteral("msg_name"), name);
        database::InTransaction(dbs.workspace, [&] {
            if (found) {
                rs->edit();
            } else {
                rs->addNew();
            }
            rs->setField(QStringLiteral("msg_name"), Trim(name.left(kNameLength)));
            // Cut first, then trimmed: a subject of 130 characters keeps its first 128, and blanks
            // at that edge go too, so the stored text can be shorter than the limit.
            rs->setField(QStringLiteral("msg_subj"), Trim(subject.left(kSubjectLength)));
            rs->setField(QStringLiteral("msg_body"), Trim(body));
            rs->update();
        });
        return 0;
    } catch (const KestromError& e) {
        return StatusOf(e);
    }
}

void DeleteMessage(Databases& dbs, const QString& name) {
    try {
        database::Database& main = Opened(dbs.MainDb);
        database::InTransaction(dbs.workspace, [&] {
            // The name is bound as a parameter, so quotes in it stay plain data.
            main.execute(QStringLiteral("DELETE FROM Messages WHERE msg_name = ?1"), {name});
        });
    } catch (const KestromError&) {
        // The tree is rebuilt anyway and shows what is stored.
    }
}

int GetResNum(Databases& dbs, Ui& ui, int kind) {
    try {
        if (kind == kMailLists) return Opened(dbs.ListDb).tableCount();
        return Opened(dbs.MainDb).scalar(QStringLiteral("SELECT count(*) FROM Messages")).toInt();
    } catch (const KestromError& e) {
        // These two errors count as nothing being there and give 0 without a box.
        if (e.number() != err::NoCurrentRow && e.number() != err::ObjectNotSet) {
            ReportError(ui, e, QStringLiteral("GetResNum()"));
        }
        return 0;
    }
}

// Only the callback that fits kind is called, so the other may be empty.
int GetResNodes(Databases& dbs, Ui& ui, int kind,
                const std::function<void(int, const QString&)>& addList,
                const std::function<void(int, const MessageRecord&)>& addMessage) {
    try {
        int position = 1;
        if (kind == kMailLists) {
            for (const QString& table : Opened(dbs.ListDb).tableNames()) {
                // A skipped table uses up no position: an engine table followed by lists A and B
                // gives A 1 and B 2.
                if (database::IsSystemTable(table)) continue;
                addList(position++, table);
            }
            return 0;
        }
        std::unique_ptr<Recordset> rs =
            Opened(dbs.MainDb)
                .openQuery(QStringLiteral("SELECT msg_name, msg_subj, msg_body FROM Messages"),
                           RecordsetType::Snapshot, RecordsetOption::ReadOnly);
        for (; !rs->isEOF(); rs->moveNext()) {
            const MessageRecord record{
                Trim(rs->field(QStringLiteral("msg_name")).toString().left(kNameLength)),
                Trim(rs->field(QStringLiteral("msg_subj")).toString().left(kSubjectLength)),
                // The whole body: a cut here would be saved back over the stored text.
                Trim(rs->field(QStringLiteral("msg_body")).toString())};
            addMessage(position++, record);
        }
        return 0;
    } catch (const KestromError& e) {
        ReportError(ui, e, QStringLiteral("GetResNodes()"));
        return StatusOf(e);
    }
}

}  // namespace kestrom::shell
