#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace pages::contents
{

// What a page's roff source says it defines, in the order it says it: the headings of its
// sections (.SH, mdoc's .Sh) and subsections (.SS, .Ss), and the terms of its tagged paragraphs
// (.TP, .TQ, .IP, help2man's .HP before an option, mdoc's .It in lists whose items have heads),
// each as the text a terminal shows for it. Read line by line as the source arrives.
class SourceTerms
{
  public:
    enum class Level { Section, Subsection, Item };
    struct Term {
        Level level;
        QString text; // as shown, blanks single, with hyphens and quotes plain ASCII
    };

    // More than any page defines: a source with more stops being read there.
    static constexpr size_t mostTerms = 20'000;

    void take(const QByteArray& bytes);
    // The source has ended: its last line, if it has no line end, is read too.
    void finish();
    const std::vector<Term>& terms() const { return m_terms; }

    // The text a terminal shows for a line of roff text, escapes resolved (\fB, \-, \(aq, \*(lq,
    // strings the page defines...), hyphens and quotes made plain ASCII, blanks single.
    QString shown(QStringView text) const;
    // The same characters as shown() makes, for text a terminal shows; appendPlain() puts them
    // at the end of a text.
    static QString plain(QStringView text);
    static void appendPlain(QString& out, QStringView text);

  private:
    // A list of mdoc's, and whether its items have heads that name what they define.
    struct List {
        bool heads = false;
    };

    void takeLine(QStringView line);
    void takeRequest(const QString& name, QStringView rest);
    // Text a terminal shows, which may be what a heading or tag awaits.
    void takeText(const QString& text);
    void add(Level level, const QString& text);
    QString fontMacroText(const QString& name, QStringView rest) const;
    QString mdocText(QStringView rest) const;
    // The escapes of a line resolved, its blanks as they are.
    QString resolved(QStringView text) const;
    QString escape(QStringView text, qsizetype& at) const;

    QByteArray m_partial;
    std::vector<Term> m_terms;
    QHash<QString, QString> m_strings; // .ds name value
    // A heading or tag whose text is the next line that shows text.
    enum class Awaiting {
        Nothing,
        Section,
        Subsection,
        Tag,
        Option
    } m_awaiting = Awaiting::Nothing;
    int m_awaitedLines = 0;
    // Inside .de or .ig: lines up to ".." are no text.
    bool m_skipping = false;
    std::vector<List> m_lists;
    QString m_name; // mdoc's .Nm
};

} // namespace pages::contents
