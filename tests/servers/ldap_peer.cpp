/*
 * Plays an LDAP server whose replies come from a script: bytes arriving on a socket are cut into
 * whole BER messages, each is reduced to its id and operation tag, recorded, and handed to the
 * script, whose bytes are written back. It works through Qt signals, so the thread that made the
 * peer must run its event loop. The reply builders encode with liblber and share one helper that
 * turns the encoder into bytes.
 */
#include "tests/servers/ldap_peer.h"

#include <ldap.h>

#include <QTcpSocket>

namespace kestrom::test::servers {

namespace {

// Takes over ber and frees it, even when flattening fails; the result is then empty.
QByteArray Flattened(BerElement* ber) {
    berval* flat = nullptr;
    QByteArray bytes;
    if (ber_flatten(ber, &flat) == 0) {
        bytes = QByteArray(flat->bv_val, static_cast<qsizetype>(flat->bv_len));
        ber_bvfree(flat);
    }
    ber_free(ber, 1);
    return bytes;
}

// The size of the first whole message in the bytes; 0 while it is incomplete.
qsizetype MessageSize(const QByteArray& bytes) {
    if (bytes.size() < 2) return 0;
    const auto first = static_cast<unsigned char>(bytes[1]);
    qsizetype header = 2, length = first;
    // Long form: the low seven bits count the length bytes that follow. For 30 82 01 2C, count is
    // 2, length 0x012C = 300 and header 4, so the message takes 304 bytes.
    if (first & 0x80) {
        const int count = first & 0x7f;
        if (bytes.size() < 2 + count) return 0;
        length = 0;
        for (int i = 0; i < count; ++i) {
            length = (length << 8) | static_cast<unsigned char>(bytes[2 + i]);
        }
        header += count;
    }
    return bytes.size() >= header + length ? header + length : 0;
}

}  // namespace

LdapPeer::LdapPeer(Script script) : script_(std::move(script)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            // The socket as context ends this connection with the socket, so the lambda cannot run
            // on a deleted one.
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    server_.listen(QHostAddress::LocalHost, 0);
}

void LdapPeer::read(QTcpSocket* socket) {
    // An incomplete message waits in a property of its own socket, so connections do not mix their
    // bytes.
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    while (const qsizetype size = MessageSize(pending)) {
        berval bv{static_cast<ber_len_t>(size), pending.data()};
        BerElement* ber = ber_init(&bv);
        Request request;
        ber_int_t id = 0;
        ber_len_t length = 0;
        // "{i" enters the message and reads its id; the next tag is the operation. A message that
        // does not parse is still recorded, with both left 0.
        if (ber && ber_scanf(ber, "{i", &id) != LBER_ERROR) {
            request.id = id;
            request.operation = static_cast<int>(ber_peek_tag(ber, &length));
        }
        ber_free(ber, 1);
        pending.remove(0, size);
        requests_ << request;
        const QByteArray answer = script_(request);
        if (!answer.isEmpty()) socket->write(answer);
    }
    socket->setProperty("pending", pending);
}

QByteArray LdapPeer::Entry(int id, const QByteArray& dn, const QByteArray& attribute,
                           const QByteArrayList& values) {
    BerElement* ber = ber_alloc_t(LBER_USE_DER);
    // The brackets opened here (message, entry, attribute list, attribute, value set) stay open
    // for the values and are closed by "]}}}}" below.
    ber_printf(ber, "{it{s{{s[", static_cast<ber_int_t>(id),
               static_cast<ber_tag_t>(LDAP_RES_SEARCH_ENTRY), dn.constData(),
               attribute.constData());
    for (const QByteArray& v : values)
        ber_printf(ber, "o", v.constData(), static_cast<ber_len_t>(v.size()));
    ber_printf(ber, "]}}}}");
    return Flattened(ber);
}

QByteArray LdapPeer::Result(int id, int operation, int code, const QByteArray& text) {
    BerElement* ber = ber_alloc_t(LBER_USE_DER);
    // After the result code come an empty matched DN and the diagnostic text.
    ber_printf(ber, "{it{ess}}", static_cast<ber_int_t>(id), static_cast<ber_tag_t>(operation),
               static_cast<ber_int_t>(code), "", text.constData());
    return Flattened(ber);
}

}  // namespace kestrom::test::servers
