#pragma once

// The files an export writes: opened for appending, written as UTF-8
// through one buffer, and closed with every failure reported.

#include <QByteArray>
#include <QString>
#include <QStringView>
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

    // Into the buffer; a full buffer goes to the file. Failures throw
    // KestromError with the file error's number (61 disk full, 70 permission
    // denied, 75 path or file access, 57 any other).
    void write(QStringView text);
    void write(QByteArrayView bytes);
    void endLine() { write(QByteArrayView("\r\n", 2)); }
    void writeLine(QStringView text) {
        write(text);
        endLine();
    }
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
    OutputFile(int fd, QString path, qint64 size);
    void drain();

    int fd_;
    QString path_;
    qint64 sizeAtOpen_;
    QByteArray buffer_;
};

// Opens the file for appending with read and write access, creating it when
// it is missing; an existing file keeps its content. nullptr when it cannot
// be opened (a folder, no permission, no such folder).
std::unique_ptr<OutputFile> OpenOutputFile(const QString& path);

// A new file of the user's own with a name no other file has, made from the
// prefix: "~ke36005" gives "~ke36005-a1B2c3.tmp". nullptr when it cannot be
// made.
std::unique_ptr<OutputFile> CreateScratchFile(const QString& folder, const QString& prefix);

// The error of the last failed file operation of this thread as the
// program's error number and text.
int FileErrorNumber(int error);
QString FileErrorText(int error);

}  // namespace kestrom::exports
