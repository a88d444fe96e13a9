/*
 * Parses a raw mail message with GMime and gives back its headers as decoded, single-line text.
 * The bytes pass through a memory stream and a parser into a message object, whose header list is
 * then read by index.
 */
#include "net/mime_text.h"

#include <gmime/gmime.h>

#include <QCoreApplication>
#include <QStringList>
#include <mutex>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::net {

void EnsureGMime() {
    static std::once_flag once;
    // A second thread that arrives during the set-up waits here until it is complete.
    std::call_once(once, [] { g_mime_init(); });
}

QString DecodedHeaderText(const QByteArray& message) {
    EnsureGMime();
    GMimeStream* stream =
        g_mime_stream_mem_new_with_buffer(message.constData(), static_cast<size_t>(message.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_object_unref(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    if (parsed == nullptr) {
        throw KestromError(err::MailProtocol,
                           QCoreApplication::translate("kestrom::net::Messages",
                                                       "The message could not be read."));
    }
    QStringList lines;
    // The list belongs to the parsed message, so the message is released only after the loop.
    GMimeHeaderList* headers =
        g_mime_object_get_header_list(reinterpret_cast<GMimeObject*>(parsed));
    const int count = g_mime_header_list_get_count(headers);
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        char* value = g_mime_utils_header_decode_text(nullptr, g_mime_header_get_raw_value(header));
        // Folds and runs of white space become single spaces, so a value brings no line break of
        // its own into the joined text.
        QString text = QString::fromUtf8(value).simplified();
        g_free(value);
        lines << QString::fromUtf8(g_mime_header_get_name(header)) + QStringLiteral(": ") + text;
    }
    g_object_unref(parsed);
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace kestrom::net
