#pragma once

// The files an export writes: opened for appending, written through one
// buffer, and closed with every failure reported.

#include <QByteArrayView>
#include <QString>
#include <cstring>
#include <memory>

namespace kestrom::exports {

class OutputFile {
public:
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& path() const { return path_; }
    // The size the file had when it was opened.
    qint64 sizeAtOpen() const { return sizeAtOpen_; }
    // Where the next byte goes: the file's end once the buffer is written.
    qint64 position() const { return onDisk_ + used_; }
    // The size of what has reached the file; after a failed write, what the
    // file took before it failed.
    qint64 onDisk() const { return onDisk_; }

    // Into the buffer; a full buffer goes to the file. Failures throw
    // KestromError with the file error's number (61 disk full, 70 permission
    // denied, 75 path or file access, 57 any other).
    void write(QByteArrayView bytes) {
        if (bytes.isEmpty()) return;
        if (bytes.size() > kBufferBytes - used_) {
            writeAround(bytes);
            return;
        }
        std::memcpy(buffer_.get() + used_, bytes.data(), static_cast<size_t>(bytes.size()));
        used_ += bytes.size();
    }
    void endLine() { write(QByteArrayView("\r\n", 2)); }
    void flush();
    // Flushes and closes; a failure of either throws. Closing twice is nothing.
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Up to size bytes from the offset of what is on disk; fewer at the end.
    qint64 readAt(qint64 offset, char* data, qint64 size);

private:
    friend std::unique_ptr<OutputFile> OpenOutputFile(const QString& path);
    friend std::unique_ptr<OutputFile> CreateScratchFile(const QString& folder,
                                                         const QString& prefix);
    static constexpr qsizetype kBufferBytes = 64 * 1024;

    OutputFile(int fd, QString path, qint64 size);
    // What does not fit the buffer: the buffer first, then the bytes.
    void writeAround(QByteArrayView bytes);
    void drain();
    void writeAll(const char* data, qsizetype size);

    int fd_;
    QString path_;
    qint64 sizeAtOpen_;
    qint64 onDisk_;
    std::unique_ptr<char[]> buffer_;
    qsizetype used_ = 0;
};

// Opens the file for appending with read and write access, creating it when
// it is missing; an existing file keeps its content. A file that cannot be
// opened (a folder, no permission, no such folder, a full device) throws
// the system's reason as FileErrorText gives it.
std::unique_ptr<OutputFile> OpenOutputFile(const QString& path);

// A new file of the user's own with a name no other file has, made from the
// prefix: "~ke36005" gives "~ke36005-a1B2c3.tmp". Throws as OpenOutputFile.
std::unique_ptr<OutputFile> CreateScratchFile(const QString& folder, const QString& prefix);

// A system error number (errno) as the program's error number, and as the
// catalogue's text with the system's own: "Disk full (No space left on
// device)."
int FileErrorNumber(int error);
QString FileErrorText(int error);

}  // namespace kestrom::exports
