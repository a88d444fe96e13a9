#include "requests/bounce_judge.h"

#include <QDateTime>
#include <QRegularExpression>

namespace kestrom::requests {

namespace {

// The day of the bounce's own Date line, so that a bounce read again is
// the same bounce; today when it has none that can be read, or a later one.
QDate BounceDay(const QByteArray& raw, const QDate& today) {
    static const QRegularExpression date(
        QStringLiteral("^Date:[ \\t]*([^\\r\\n]*?)[ \\t]*(?:\\([^)]*\\))?[ \\t]*\\r?$"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0) end = raw.indexOf("\n\n");
    const QString header = QString::fromLatin1(raw.left(end < 0 ? raw.size() : end));
    const QRegularExpressionMatch m = date.match(header);
    if (!m.hasMatch()) return today;
    const QDateTime written = QDateTime::fromString(m.captured(1), Qt::RFC2822Date);
    const QDate day = written.isValid() ? written.toUTC().date() : QDate();
    return day.isValid() && day <= today ? day : today;
}

}  // namespace

BounceJudge::BounceJudge(BounceRecorder& recorder, QStringList ownAddresses, QDate today)
    : recorder_(recorder), own_(std::move(ownAddresses)), today_(today) {}

NextCommand BounceJudge::Judge(const FetchedMessage& message) {
    const BounceReading reading = ReadBounce(message.raw, own_);
    if (reading.kind == MessageKind::AutomaticReply) {
        ++counters_.replies;
        return NextCommand::Delete;
    }
    // A bounce without an address that could be taken was not read well
    // enough to be thrown away.
    if (reading.kind != MessageKind::Bounce || reading.recipients.empty()) {
        ++counters_.kept;
        return NextCommand::Fetch;
    }
    const QDate day = BounceDay(message.raw, today_);
    int hard = 0, soft = 0, softToHard = 0;
    for (const FailedRecipient& r : reading.recipients) {
        if (r.hard) {
            if (recorder_.RecordHard(r, day)) ++hard;
        } else {
            ++soft;
            if (recorder_.RecordSoft(r, day)) ++softToHard;
        }
    }
    ++counters_.bounces;
    counters_.hard += hard;
    counters_.soft += soft;
    counters_.softToHard += softToHard;
    return NextCommand::Delete;
}

}  // namespace kestrom::requests
