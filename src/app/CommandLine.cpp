/*
 * Turns the program's words into one CommandLine reply, which main acts on before any window or
 * display exists. A QCommandLineParser is given help, version, update-index and system options and
 * a page argument. The checks then run in a fixed order. Help and version answer even when other
 * words were not understood. A parse fault comes next, then the rules of the index options, and
 * the page words last.
 */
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
    // With ParseAsLongOptions, "-h" and "-v" are still read as the single-letter names given here,
    // so they work beside "--help" and "--version".
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Show this help."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("CommandLine", "Show the version."));
    const QCommandLineOption updateIndex(
        QStringLiteral("update-index"),
        QCoreApplication::translate("CommandLine",
                                    "Bring the index that Search all pages reads up to date, "
                                    "with no window, at idle priority, and end."));
    const QCommandLineOption system(
        QStringLiteral("system"),
        QCoreApplication::translate("CommandLine",
                                    "With --update-index: the system's index for every user "
                                    "(/var/cache/tarvelle), of the system's manual folders."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(updateIndex);
    parser.addOption(system);
    parser.addPositionalArgument(
        QStringLiteral("page"),
        QCoreApplication::translate("CommandLine",
                                    "A page as in the page field (3 printf), name(section), a "
                                    "man: address (man:ls(1)) or a page file (./page.1)."),
        QStringLiteral("[page...]"));

    // parse, unlike process, neither prints nor exits. Its outcome is kept so that help and
    // version still win over a fault found in the same words.
    const bool understood = parser.parse(arguments);
    // No QCoreApplication exists yet when main calls this, so the usage line carries a placeholder
    // for the executable, replaced here by the program's name.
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
    // Each index option checks the other: "--system" alone is Wrong, and so is "--update-index
    // ls". "--update-index --system" gives UpdateIndex with system true.
    if (parser.isSet(updateIndex) || parser.isSet(system)) {
        if (!parser.isSet(updateIndex))
            return {CommandLine::Reply::Wrong,
                    QStringLiteral("tarvelle: --system goes with --update-index\n"),
                    {}};
        if (!parser.positionalArguments().isEmpty())
            return {CommandLine::Reply::Wrong,
                    QStringLiteral("tarvelle: --update-index shows no page\n"),
                    {}};
        // Message and page stay empty; the fourth value fills the system field.
        return {CommandLine::Reply::UpdateIndex, {}, {}, parser.isSet(system)};
    }
    const std::optional<QString> page =
        pages::navigation::pageWordsFor(parser.positionalArguments());
    // When the words cannot become the page field's words, unviewable gives the reason, which main
    // prints on standard error with exit status 2.
    if (!page)
        return {CommandLine::Reply::Wrong,
                QStringLiteral("tarvelle: %1\n")
                    .arg(pages::navigation::unviewable(parser.positionalArguments())),
                {}};
    return {CommandLine::Reply::Start, {}, *page};
}

} // namespace app
