/*
 * Holds the names under which settings are stored, grouped by section. Each is an inline constant,
 * one object for the whole program, so code such as NamesOf can keep references to it. Changing
 * the text of a name cuts off values already stored under the old one, and their readers then fall
 * back to defaults.
 */
#pragma once

#include <QString>

// The names of the values kept in the configuration store's sections.
namespace kestrom::config {

// "SMTP"
inline const QString kSmtpHost = QStringLiteral("SmtpHost");
inline const QString kShowTestSend = QStringLiteral("ShowTestSend");
inline const QString kRemoveOption = QStringLiteral("RemoveOption");
inline const QString kFromName = QStringLiteral("FromName");
inline const QString kFromAddr = QStringLiteral("FromAddr");
inline const QString kReplyTo = QStringLiteral("ReplyTo");
inline const QString kOrganization = QStringLiteral("Organization");
inline const QString kTestSendAddr = QStringLiteral("TestSendAddr");
inline const QString kMsgHeader = QStringLiteral("MsgHeader");
inline const QString kMsgFooter = QStringLiteral("MsgFooter");
// Stored as decimal text; without a usable number the port follows from the security.
inline const QString kSmtpPort = QStringLiteral("SmtpPort");
// Stored as a number, where anything but 1 or 2 reads as no transport security.
inline const QString kSmtpSecurity = QStringLiteral("SmtpSecurity");
inline const QString kSmtpUser = QStringLiteral("SmtpUser");
// Goes through readPassword and writePassword, unlike the plain values around it; the other server
// passwords do the same.
inline const QString kSmtpPasswd = QStringLiteral("SmtpPasswd");
inline const QString kBounceAddr = QStringLiteral("BounceAddr");
inline const QString kDkimDomain = QStringLiteral("DkimDomain");
inline const QString kDkimSelector = QStringLiteral("DkimSelector");
// A path, read with the path buffer instead of the value buffer.
inline const QString kDkimKeyFile = QStringLiteral("DkimKeyFile");
// "POP3"
inline const QString kPop3Host = QStringLiteral("Pop3Host");
inline const QString kPop3User = QStringLiteral("Pop3User");
inline const QString kPop3Passwd = QStringLiteral("Pop3Passwd");
inline const QString kPop3Port = QStringLiteral("Pop3Port");
inline const QString kPop3Security = QStringLiteral("Pop3Security");
// Belongs to the POP3 section, although it is an address and not part of the login.
inline const QString kRemoveAddr = QStringLiteral("RemoveAddr");
// "News"
inline const QString kNntpHost = QStringLiteral("NntpHost");
inline const QString kNntpPort = QStringLiteral("NntpPort");
inline const QString kNntpSecurity = QStringLiteral("NntpSecurity");
inline const QString kNntpUser = QStringLiteral("NntpUser");
inline const QString kNntpPasswd = QStringLiteral("NntpPasswd");
// "Bounces"
inline const QString kBounceHost = QStringLiteral("BounceHost");
inline const QString kBouncePort = QStringLiteral("BouncePort");
inline const QString kBounceSecurity = QStringLiteral("BounceSecurity");
inline const QString kBounceUser = QStringLiteral("BounceUser");
inline const QString kBouncePasswd = QStringLiteral("BouncePasswd");
// Read together with SoftBounceDays as one rule, each with its own default.
inline const QString kSoftBounces = QStringLiteral("SoftBounces");
inline const QString kSoftBounceDays = QStringLiteral("SoftBounceDays");
// "Program"
inline const QString kInitConfig = QStringLiteral("InitConfig");
inline const QString kTrustedCerts = QStringLiteral("TrustedCerts");
// The protected values the user was told could not be opened, one mark each.
inline const QString kUnopenedPasswords = QStringLiteral("UnopenedPasswords");
// "Program/Subscribe/<list>"
inline const QString kPopUser = QStringLiteral("PopUser");
// Start checks recognize a profile's password by this ending of its key, so the two must stay in
// step.
inline const QString kPopPwd = QStringLiteral("PopPwd");

}  // namespace kestrom::config
