/*
 * Supplies sample option values and the helpers that compare them with what a store returns. A
 * test saves Typed(), reads the pages back with ReadAllPages() and expects Trimmed(Typed()). The
 * texts are listed by hand in both Trimmed() and PrintTo(), so a new text field has to be added to
 * each of them.
 */
#pragma once

#include <gtest/gtest.h>

#include "config/config_store.h"
#include "config/options.h"
#include "platform/text.h"

namespace kestrom::config::test {

// Every page filled, with blanks around the texts as a user might type them,
// and both choices away from what an empty store gives.
inline OptionsValues Typed() {
    OptionsValues v;
    v.smtpHost = QStringLiteral("  smtp.example.org ");
    v.showTestSend = true;
    v.removeOption = 1;
    v.pop3Host = QStringLiteral(" pop.example.org");
    v.pop3User = QStringLiteral("remover ");
    v.pop3Password = QStringLiteral(" pop-Secret-1 ");
    v.nntpHost = QStringLiteral(" news.example.org ");
    v.fromName = QStringLiteral(" Ann Example ");
    v.fromAddr = QStringLiteral(" ann@example.org ");
    v.replyTo = QStringLiteral(" replies@example.org ");
    // The double space inside has to survive, which tells trimming apart from collapsing blanks.
    v.organization = QStringLiteral(" Example  Club ");
    v.header = QStringLiteral("  Dear reader,\nour news: ");
    // The blank after the last line break is removed but the line break stays, so trimming must
    // not treat it as a blank.
    v.footer = QStringLiteral("Bye\nTo leave, write \"Remove\".\n ");
    v.bounceAddress = QStringLiteral(" bounces@example.org ");
    v.bounceHost = QStringLiteral(" pop.example.org ");
    v.bounceUser = QStringLiteral(" bounces");
    v.bouncePassword = QStringLiteral(" bounce-Secret-3 ");
    // These differ from the defaults of 3 and 30 and lie within range, so they are stored as they
    // are.
    v.softBounces = 5;
    v.softBounceDays = 14;
    v.dkimDomain = QStringLiteral(" example.org");
    v.dkimSelector = QStringLiteral("k2026 ");
    v.dkimKeyFile = QStringLiteral(" /home/ann/DKIM Keys/k2026.pem ");
    v.sendLimits = {30, 500, 2000, 50};
    return v;
}

// What the store gives back for them: blanks gone at both ends only.
inline OptionsValues Trimmed(OptionsValues v) {
    for (QString* text : {&v.smtpHost, &v.pop3Host, &v.pop3User, &v.pop3Password, &v.nntpHost,
                          &v.fromName, &v.fromAddr, &v.replyTo, &v.organization, &v.header,
                          &v.footer, &v.bounceAddress, &v.bounceHost, &v.bounceUser,
                          &v.bouncePassword, &v.dkimDomain, &v.dkimSelector, &v.dkimKeyFile}) {
        *text = Trim(*text);
    }
    return v;
}

// Every reader is expected to return 0. EXPECT is used because ASSERT cannot stand in a function
// that returns a value; after a failure the remaining pages are still read.
inline OptionsValues ReadAllPages(const ConfigStore& store) {
    OptionsValues v;
    EXPECT_EQ(GetServerOptions(store, v), 0);
    EXPECT_EQ(GetIdentityOptions(store, v), 0);
    EXPECT_EQ(GetHeaderOptions(store, v), 0);
    EXPECT_EQ(GetDeliveryOptions(store, v), 0);
    return v;
}

inline void PrintTo(const OptionsValues& v, std::ostream* os) {
    const QString texts[] = {v.smtpHost,     v.pop3Host,   v.pop3User,       v.pop3Password,
                             v.nntpHost,     v.fromName,   v.fromAddr,       v.replyTo,
                             v.organization, v.header,     v.footer,         v.bounceAddress,
                             v.bounceHost,   v.bounceUser, v.bouncePassword, v.dkimDomain,
                             v.dkimSelector, v.dkimKeyFile};
    *os << "{showTestSend " << v.showTestSend << ", removeOption " << v.removeOption << ", limits "
        << v.sendLimits.perMinute << '/' << v.sendLimits.perHour << '/' << v.sendLimits.perDay
        << '/' << v.sendLimits.perTransaction;
    // The quotes make blanks at either end of a text visible, which is often the only difference
    // between typed and trimmed values.
    for (const QString& text : texts) *os << ", \"" << text.toStdString() << '"';
    *os << '}';
}

}  // namespace kestrom::config::test
