#include "CommandLines.h"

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

Command typesetCommand(const QString& pageName)
{
    return {QStringLiteral("man"),
            QStringList{QStringLiteral("-t"), QStringLiteral("--")} + pageWords(pageName)};
}

Command pdfCommand()
{
    return {QStringLiteral("ps2pdf"), {QStringLiteral("-"), QStringLiteral("-")}};
}

Command printCommand(const QString& title, const QString& file)
{
    return {QStringLiteral("lp"), {QStringLiteral("-t"), title, QStringLiteral("--"), file}};
}

} // namespace commands
