/*
 * Turns a failed recipient into a refused-address record and hands it to the database. Hard and
 * soft bounces share the conversion, but a soft one is passed on with the rule's bounce and day
 * limits. The factory ensures the tables before it builds the recorder, so a throw there leaves no
 * recorder.
 */
#include "requests/bounce_store.h"

#include <QRegularExpression>

#include "database/refused_addresses.h"

namespace kestrom::requests {

namespace {

// The reply code of the status ("550"), or of the server's text when it
// gives one; 0 when neither does.
int ReplyCode(const FailedRecipient& r) {
    // Digits or dots on either side rule a match out: "550 5.1.1 unknown" gives 550, while "5.1.1"
    // or "1550" gives nothing.
    static const QRegularExpression code(QStringLiteral("(?:^|[^\\d.])([45]\\d\\d)(?![\\d.])"));
    if (const QRegularExpressionMatch m = code.match(r.status); m.hasMatch()) {
        return m.captured(1).toInt();
    }
    const QRegularExpressionMatch m = code.match(r.text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

database::RefusedAddress Refusal(const FailedRecipient& r, const QDate& day) {
    database::RefusedAddress a;
    a.address = r.address;
    a.code = ReplyCode(r);
    // The enhanced status ("5.1.1") goes with the text unless the text has it.
    a.reply = r.status.contains(u'.') && !r.text.contains(r.status)
                  ? (r.status + u' ' + r.text).trimmed()
                  : r.text;
    a.date = day;
    return a;
}

class RefusedTable final : public BounceRecorder {
public:
    // Only a reference to the databases is kept, so they must outlive the recorder.
    RefusedTable(database::Databases& dbs, config::SoftBounceRule rule) : dbs_(dbs), rule_(rule) {}
    bool RecordHard(const FailedRecipient& r, const QDate& day) override {
        return database::RecordRefusal(dbs_, Refusal(r, day));
    }
    bool RecordSoft(const FailedRecipient& r, const QDate& day) override {
        return database::RecordSoftBounce(dbs_, Refusal(r, day), rule_.bounces, rule_.days);
    }

private:
    database::Databases& dbs_;
    config::SoftBounceRule rule_;
};

}  // namespace

std::unique_ptr<BounceRecorder> RefusedAddressBounces(database::Databases& dbs,
                                                      config::SoftBounceRule rule) {
    database::EnsureRefusedTables(dbs);
    return std::make_unique<RefusedTable>(dbs, rule);
}

}  // namespace kestrom::requests
