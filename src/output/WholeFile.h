#pragma once

#include <QByteArray>
#include <QString>

namespace output
{

// Puts bytes into a new file beside path and renames it over path once every byte is on the
// disk. A failure leaves path as it was and returns its cause ("No space left on device");
// success returns an empty string. When path is a symbolic link, the link itself is replaced,
// never the file it points to. A file replaced keeps its permissions; a new one gets those the
// umask leaves.
QString replaceWhole(const QString& path, const QByteArray& bytes);

} // namespace output
