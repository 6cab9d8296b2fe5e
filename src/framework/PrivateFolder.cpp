#include "PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace framework
{

namespace
{

// Qt takes a TMPDIR that does not exist as "" (so the folder would land in "/"); such a TMPDIR
// is as good as none.
QString parentFolder()
{
    const QString temporary = QDir::tempPath();
    return QFileInfo(temporary).isDir() ? temporary : QStringLiteral("/tmp");
}

} // namespace

PrivateFolder::PrivateFolder()
    : m_parent(parentFolder()), m_folder(m_parent + QStringLiteral("/tarvelle-XXXXXX"))
{
}

QString PrivateFolder::path() const
{
    return m_folder.isValid() ? m_folder.path() : QString();
}

QString PrivateFolder::filePath(const QString& name) const
{
    return m_folder.filePath(name);
}

QString PrivateFolder::problem() const
{
    if (m_folder.isValid())
        return {};
    return QCoreApplication::translate("framework",
                                       "Tarvelle cannot create its temporary folder in %1: %2")
        .arg(m_parent, m_folder.errorString());
}

} // namespace framework
