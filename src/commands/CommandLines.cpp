/*
 * Builds the Command values for the man tools, the print spooler, ps2pdf and the indexing
 * formatters as program plus argument list, each taking text from the page name only as separate
 * arguments. manArguments decides between page names and page files for the man commands that
 * accept a page name, and pageWords does the splitting they share.
 */
#include "CommandLines.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace commands
{

QStringList pageWords(const QString& pageName)
{
    // Compiled once and shared by every call; SkipEmptyParts drops the empty pieces that leading
    // or trailing blanks would give, so "  3  printf " becomes ["3", "printf"].
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return pageName.split(whiteSpace, Qt::SkipEmptyParts);
}

namespace
{

// Page files are named as such (-l) rather than left to man's guess, when the whole name is
// one file (its path may hold blanks) or each word is a path.
QStringList manArguments(const QString& pageName)
{
    const QString whole = pageName.trimmed();
    // A name with a slash that names an existing file is passed whole, so "/tmp/my page.1" stays
    // one argument: ["-l", "--", "/tmp/my page.1"].
    if (whole.contains(QLatin1Char('/')) && QFileInfo(whole).isFile())
        return {QStringLiteral("-l"), QStringLiteral("--"), whole};
    const QStringList words = pageWords(pageName);
    // all_of is true for an empty list, hence the isEmpty test: an empty name gives just ["--"],
    // not "-l". Example: "./a.1 ./b.1" gives ["-l", "--", "./a.1", "./b.1"], while "3 printf"
    // gives ["--", "3", "printf"].
    const bool files = !words.isEmpty() && std::all_of(words.begin(), words.end(), [](auto& word) {
        return word.contains(QLatin1Char('/'));
    });
    QStringList arguments = files ? QStringList{QStringLiteral("-l")} : QStringList{};
    return arguments << QStringLiteral("--") << words;
}

} // namespace

Command pageCommand(const QString& pageName, int width)
{
    // Kept formatting carries the page's emphasis; the text stays what man writes without it.
    Command command{QStringLiteral("man"),
                    manArguments(pageName),
                    {{QStringLiteral("MAN_KEEP_FORMATTING"), QStringLiteral("1")}}};
    // A width of 0 or below leaves MANWIDTH unset, so man lays out the page at its own width.
    if (width > 0)
        command.environment.emplace_back(QStringLiteral("MANWIDTH"), QString::number(width));
    return command;
}

Command typesetCommand(const QString& pageName)
{
    // "-t" goes first, ahead of any "-l" and the "--" that manArguments supplies.
    return {QStringLiteral("man"), QStringList{QStringLiteral("-t")} + manArguments(pageName)};
}

Command pdfCommand()
{
    // The two dashes make ps2pdf read from standard input and write to standard output.
    return {QStringLiteral("ps2pdf"), {QStringLiteral("-"), QStringLiteral("-")}};
}

Command printCommand(const QString& title, const QString& file)
{
    // The title is its own argument after -t; "--" keeps a file name starting with "-" from being
    // taken as an option.
    return {QStringLiteral("lp"), {QStringLiteral("-t"), title, QStringLiteral("--"), file}};
}

Command whereCommand(const QString& name, const QString& section)
{
    // Section comes before name, so section "3" and name "printf" give man -w -- 3 printf.
    return {QStringLiteral("man"), {QStringLiteral("-w"), QStringLiteral("--"), section, name}};
}

Command sourceFilesCommand(const QString& pageName)
{
    return {QStringLiteral("man"), QStringList{QStringLiteral("-w")} + manArguments(pageName)};
}

Command sourceCommand(const QStringList& files)
{
    return {QStringLiteral("man"), QStringList{QStringLiteral("--recode=UTF-8"),
                                               QStringLiteral("-l"), QStringLiteral("--")} +
                                       files};
}

Command listingCommand()
{
    return {QStringLiteral("apropos"), {QStringLiteral("-l"), QStringLiteral(".")}};
}

Command manpathCommand(bool system)
{
    return {QStringLiteral("manpath"), system ? QStringList{QStringLiteral("-g")} : QStringList{}};
}

Command formatFileCommand(const QString& file, const QString& folder, int niceness)
{
    // niceness 10 gives nice -n 10 man -l -- FILE; the fourth member, folder, is the working
    // directory.
    return {QStringLiteral("nice"),
            {QStringLiteral("-n"), QString::number(niceness), QStringLiteral("man"),
             QStringLiteral("-l"), QStringLiteral("--"), file},
            {{QStringLiteral("MAN_KEEP_FORMATTING"), QStringLiteral("1")}},
            folder};
}

Command mandocCommand(const QStringList& files, const QString& folder, int niceness)
{
    // No added environment; the files follow "--" in the order given.
    return {QStringLiteral("nice"),
            QStringList{QStringLiteral("-n"), QString::number(niceness), QStringLiteral("mandoc"),
                        QStringLiteral("-T"), QStringLiteral("utf8"), QStringLiteral("--")} +
                files,
            {},
            folder};
}

} // namespace commands
