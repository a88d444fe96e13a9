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
// "POP3"
inline const QString kPop3Host = QStringLiteral("Pop3Host");
inline const QString kPop3User = QStringLiteral("Pop3User");
inline const QString kPop3Passwd = QStringLiteral("Pop3Passwd");
// "News"
inline const QString kNntpHost = QStringLiteral("NntpHost");
// "Program"
inline const QString kInitConfig = QStringLiteral("InitConfig");
// "Program/Subscribe/<list>"
inline const QString kPopUser = QStringLiteral("PopUser");
inline const QString kPopPwd = QStringLiteral("PopPwd");

}  // namespace kestrom::config
