/*
 * Splits a page name at white space and builds its man command, with "--" so no word becomes an
 * option.
 */
#include "ManCommands.h"

#include <QRegularExpression>

namespace commands
{

QStringList pageWords(const QString& pageName)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return pageName.split(whiteSpace, Qt::SkipEmptyParts);
}

Command pageCommand(const QString& pageName)
{
    return {QStringLiteral("man"), QStringList{QStringLiteral("--")} + pageWords(pageName)};
}

} // namespace commands
