#include "CommandLine.h"

#include "pages/navigation/PageAddress.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace app
{

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // "-reverse" is the unknown option "reverse", never -r -e -v (the version) and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine",
        "Shows Unix manual pages in a window; a page named here is shown at start."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Show this help."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("CommandLine", "Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("page"),
        QCoreApplication::translate("CommandLine",
                                    "A page as in the page field (3 printf), name(section), a "
                                    "man: address (man:ls(1)) or a page file (./page.1)."),
        QStringLiteral("[page...]"));

    const bool understood = parser.parse(arguments);
    if (parser.isSet(help))
        return {CommandLine::Reply::Answered,
                parser.helpText().replace(QStringLiteral("<executable_name>"),
                                          QStringLiteral("tarvelle")),
                {}};
    if (parser.isSet(version))
        return {CommandLine::Reply::Answered,
                QStringLiteral("tarvelle %1\n").arg(QStringLiteral(TARVELLE_VERSION)),
                {}};
    if (!understood)
        return {CommandLine::Reply::Wrong,
                QStringLiteral("tarvelle: %1\nTry 'tarvelle --help'.\n").arg(parser.errorText()),
                {}};
    const std::optional<QString> page =
        pages::navigation::pageWordsFor(parser.positionalArguments());
    if (!page)
        return {CommandLine::Reply::Wrong,
                QStringLiteral("tarvelle: %1\n")
                    .arg(pages::navigation::unviewable(parser.positionalArguments())),
                {}};
    return {CommandLine::Reply::Start, {}, *page};
}

} // namespace app
