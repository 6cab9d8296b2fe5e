#pragma once

#include <QStringList>

namespace pages::navigation
{

// The words for the page field that view what an address names: "man:ls(1)", "man:ls.1" and
// "ls(1)" give "1 ls"; "man:/ls" (KDE's form) gives "ls"; a file, given by a path holding a "/",
// a "file:" URL or "man:" and an absolute path, gives its absolute path. Any other text is
// taken as the words it is.
QString pageWordsFor(const QString& address);
// The words of several addresses in a row, as man takes several pages.
QString pageWordsFor(const QStringList& addresses);

} // namespace pages::navigation
