#include "CommandLines.h"

#include <QRegularExpression>

namespace commands
{

QStringList pageWords(const QString& pageName)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return pageName.split(whiteSpace, Qt::SkipEmptyParts);
}

Command pageCommand(const QString& pageName, int width)
{
    // Kept formatting carries the page's emphasis; the text stays what man writes without it.
    Command command{QStringLiteral("man"),
                    QStringList{QStringLiteral("--")} + pageWords(pageName),
                    {{QStringLiteral("MAN_KEEP_FORMATTING"), QStringLiteral("1")}}};
    if (width > 0)
        command.environment.emplace_back(QStringLiteral("MANWIDTH"), QString::number(width));
    return command;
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
