#pragma once

#include <QString>
#include <QTemporaryDir>

namespace framework
{

// A folder of the application's own for temporary files, readable by its owner only, made in
// $TMPDIR (or /tmp when TMPDIR names no folder) and removed with the object.
class PrivateFolder
{
  public:
    PrivateFolder();

    // Empty when the folder could not be made.
    QString path() const;
    QString filePath(const QString& name) const;
    // Where the folder was to be made and why it could not be; empty when it exists.
    QString problem() const;

  private:
    QString m_parent;
    QTemporaryDir m_folder;
};

} // namespace framework
