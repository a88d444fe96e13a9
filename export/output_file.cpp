/*
 * Collects small writes in one 64 KB buffer and passes them to a file descriptor, turning system
 * errors into KestromError. All bytes leave through writeAll, which keeps onDisk_ in step with
 * what the system accepted, so position() is right without asking the file. Reads drain the buffer
 * first. Call close() to learn of a last failure, because the destructor swallows it.
 */
#include "export/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/error_catalogue.h"
#include "platform/kestrom_error.h"

namespace kestrom::exports {

namespace {

[[noreturn]] void ThrowFileError(int error) {
    throw KestromError(FileErrorNumber(error), FileErrorText(error));
}

}  // namespace

// A used-up quota and a file at its size limit count as a full disk. Numbers not listed, such as
// EBADF from writing after close(), become a device error.
int FileErrorNumber(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return err::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return err::PermissionDenied;
        case EEXIST:
            return err::FileExists;
        case EISDIR:
        case ENOTDIR:
        case ENOENT:
        case ENAMETOOLONG:
            return err::FileAccess;
        default:
            return err::DeviceIo;
    }
}

QString FileErrorText(int error) {
    return ErrorDescription(FileErrorNumber(error)) + QStringLiteral(" (") +
           QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(").");
}

// Takes over the descriptor. The size sets both counters because new bytes go behind the existing
// ones: a file of 500 bytes starts at position 500.
OutputFile::OutputFile(int fd, QString path, qint64 size)
    : fd_(fd),
      path_(std::move(path)),
      sizeAtOpen_(size),
      onDisk_(size),
      buffer_(std::make_unique<char[]>(kBufferBytes)) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        // Whoever wanted to know of a failure has called close(); this only
        // keeps what the buffer holds.
        try {
            drain();
        } catch (const KestromError&) {
        }
        ::close(fd_);
    }
}

// With 60,000 bytes waiting and 10,000 to come, the waiting ones go out and the new ones are
// copied into the empty buffer. That makes the call back to write() end there, as anything shorter
// than the buffer now fits.
void OutputFile::writeAround(QByteArrayView bytes) {
    drain();
    if (bytes.size() < kBufferBytes) {
        write(bytes);
    } else {
        writeAll(bytes.data(), bytes.size());
    }
}

void OutputFile::drain() {
    // Cleared before writing because writeAll may throw halfway; otherwise the next drain, even
    // the destructor's, would repeat bytes the file already has.
    const qsizetype used = used_;
    // What does not go out is dropped: the file keeps what it took.
    used_ = 0;
    writeAll(buffer_.get(), used);
}

void OutputFile::writeAll(const char* data, qsizetype size) {
    if (fd_ < 0) ThrowFileError(EBADF);
    while (size > 0) {
        // The system may take fewer bytes than offered, so the loop goes on with the rest and
        // counts each part at once, which keeps onDisk_ correct if a later part fails.
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno);
        }
        data += written;
        size -= written;
        onDisk_ += written;
    }
}

void OutputFile::flush() { drain(); }

void OutputFile::close() {
    if (fd_ < 0) return;
    int error = 0;
    try {
        drain();
    } catch (const KestromError&) {
        ::close(fd_);
        // Marked closed before the exception leaves, so the destructor does not close a number
        // that may by then belong to another file.
        fd_ = -1;
        throw;
    }
    if (::close(fd_) != 0) error = errno;
    fd_ = -1;
    if (error != 0 && error != EINTR) ThrowFileError(error);
}

qint64 OutputFile::readAt(qint64 offset, char* data, qint64 size) {
    drain();
    qint64 done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd_, data + done, static_cast<size_t>(size - done), offset + done);
        // pread leaves the descriptor's own offset alone, so reading between writes does not move
        // where the next write lands.
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError(errno);
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::unique_ptr<OutputFile> OpenOutputFile(const QString& path) {
    if (path.isEmpty()) ThrowFileError(ENOENT);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) ThrowFileError(errno);
    struct stat st {};
    // No OutputFile owns the descriptor yet, so it is closed by hand before the throw.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // A device or a pipe: nothing an export should write into.
        throw KestromError(err::FileAccess,
                           ErrorDescription(err::FileAccess) +
                               QCoreApplication::translate("kestrom::exports::ExportTexts",
                                                           " (not a regular file)."));
    }
    return std::unique_ptr<OutputFile>(new OutputFile(fd, path, st.st_size));
}

std::unique_ptr<OutputFile> CreateScratchFile(const QString& folder, const QString& prefix) {
    if (folder.isEmpty()) ThrowFileError(ENOENT);
    QByteArray name = QFile::encodeName(folder + u'/' + prefix + QStringLiteral("-XXXXXX.tmp"));
    // Replaces the six X in name itself, which is why the path is decoded from it afterwards; 4 is
    // the length of ".tmp". The file stays on disk after closing, so removing it is up to the
    // caller.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) ThrowFileError(errno);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return std::unique_ptr<OutputFile>(new OutputFile(fd, QFile::decodeName(name), 0));
}

}  // namespace kestrom::exports
