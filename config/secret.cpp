/*
 * Keeps secret bytes in libsodium's guarded memory, one owner to a block. FromText allocates,
 * encodes and then trims to the real length. Moves hand the block on and leave the source null
 * with size 0; the destructor releases it.
 */
#include "config/secret.h"

#include <sodium.h>

#include <QStringEncoder>
#include <algorithm>
#include <new>
#include <utility>

namespace kestrom::config {

namespace {

void EnsureSodium() {
    // Runs once; a failure is remembered, so later calls throw too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::bad_alloc();
}

}  // namespace

Secret::Secret(std::size_t size) : size_(size) {
    if (size == 0) return;
    EnsureSodium();
    bytes_ = static_cast<unsigned char*>(sodium_malloc(size));
    if (bytes_ == nullptr) throw std::bad_alloc();
    // sodium_malloc fills new memory with a non-zero pattern, so the promised zeros must be
    // written here.
    sodium_memzero(bytes_, size);
}

Secret Secret::FromText(QStringView text) {
    QStringEncoder utf8(QStringEncoder::Utf8);
    Secret secret(static_cast<std::size_t>(utf8.requiredSpace(text.size())));
    if (secret.isEmpty()) return secret;
    char* start = reinterpret_cast<char*>(secret.data());
    const char* end = utf8.appendToBuffer(start, text);
    secret.truncate(static_cast<std::size_t>(end - start));
    return secret;
}

Secret::Secret(Secret&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        // Takes over the old block and releases it when this scope ends.
        Secret gone(std::move(*this));
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Secret::~Secret() {
    // sodium_free wipes the bytes before it gives the pages back.
    if (bytes_ != nullptr) sodium_free(bytes_);
}

void Secret::truncate(std::size_t size) {
    if (size >= size_) return;
    sodium_memzero(bytes_ + size, size_ - size);
    size_ = size;
}

QString Secret::text() const {
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes_), static_cast<qsizetype>(size_));
}

void Wipe(QString& text) {
    // Calling data() on a shared string would detach it and zero only the fresh copy.
    if (text.isDetached() && !text.isEmpty()) {
        sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    }
    text.truncate(0);
}

}  // namespace kestrom::config
