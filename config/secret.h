#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>

namespace kestrom::config {

// The bytes of a password or a key in memory that is locked against
// swapping, left out of core dumps and wiped when released (libsodium's
// guarded allocation).
class Secret {
public:
    Secret() = default;
    // Zero bytes of the given size.
    explicit Secret(std::size_t size);
    // The text's UTF-8, encoded straight into the locked memory.
    static Secret FromText(QStringView text);

    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret();

    unsigned char* data() { return bytes_; }
    const unsigned char* data() const { return bytes_; }
    std::size_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // Keeps the first bytes only; the rest are wiped.
    void truncate(std::size_t size);

    // The UTF-8 as text, for the callers that take a QString: that copy is
    // in ordinary memory.
    QString text() const;

private:
    unsigned char* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// Overwrites the text's characters with zeros when no other QString shares
// them, then empties it (its buffer, wiped, stays with it).
void Wipe(QString& text);

}  // namespace kestrom::config
