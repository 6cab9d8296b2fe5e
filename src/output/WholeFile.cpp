#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace output
{

namespace
{

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A write may take fewer bytes than asked without failing; only the count tells.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= written;
    }
    return 0;
}

// A short name of its own, so that any final name the file system takes fits beside it. The
// kernel applies the umask (and a folder's default ACL) to mode, as for any new file; no child
// started meanwhile by another thread inherits the descriptor.
int createTemporary(const QByteArray& folder, mode_t mode, QByteArray& name)
{
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.tarvelle-";
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename itself durable. A folder that may be written but not read cannot be opened
// to sync; the rename then stands as the file system keeps it.
int syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? 0 : errno;
    const int error = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
    ::close(fd);
    return error;
}

} // namespace

QString replaceWhole(const QString& path, const QByteArray& bytes)
{
    const QByteArray finalName = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A file replaced keeps who may read it, never readable by more meanwhile; a link is
    // replaced by a new file.
    struct stat old = {};
    const bool replacesFile = ::lstat(finalName.constData(), &old) == 0 && S_ISREG(old.st_mode);
    QByteArray temporary;
    const int fd = createTemporary(folder, replacesFile ? old.st_mode & 0777 : 0666, temporary);
    if (fd < 0)
        return errnoText(errno);

    int error = writeAll(fd, bytes);
    if (error == 0 && replacesFile && ::fchmod(fd, old.st_mode & 0777) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), finalName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return errnoText(error);
    }
    if (const int synced = syncFolder(folder); synced != 0)
        return errnoText(synced);
    return {};
}

} // namespace output
