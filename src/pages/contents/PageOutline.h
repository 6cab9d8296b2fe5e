#pragma once

#include "SourceTerms.h"
#include "pages/text/Page.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QTextDocument;

namespace pages::contents
{

// The outline of a page: its sections, subsections and the items it defines (options, commands,
// variables, builtins...). While the page arrives it is read from man's layout: headings at the
// margin, subsections indented by three, tagged paragraphs whose bold tag stands at the
// section's indent. The layout alone is ambiguous (a tag with its text one blank beside it, a
// blank line between tag and text), so once the page is whole and its roff source has been read
// (PageSource), the outline is what the source defines, each term found in the page's text in
// the source's order. A page without a source keeps the layout's reading. Kept with the document
// that shows the page, so that an earlier page brought back brings its outline back too.
class PageOutline : public QObject
{
    Q_OBJECT
  public:
    enum class Level { Section, Subsection, Item };
    struct Entry {
        Level level;
        QString title;
        int position;  // where its line starts in the page's text
        int term = -1; // the source's term it is, in sourceTerms()
    };

    // More than any page's contents hold. A text that is no page (a million lines at the margin,
    // each read as a heading) is outlined up to there, so that its outline neither holds the
    // window up while it grows nor fills memory.
    static constexpr size_t mostEntries = 20'000;

    explicit PageOutline(QObject* parent = nullptr);

    // The outline of the page a document shows, made when first asked for.
    static PageOutline* of(QTextDocument* document);

    // Takes the page's text as it arrives: text starting at page position start, with its
    // emphasis in the text's own positions. A line is read once it is whole.
    void take(int start, QStringView text, const std::vector<text::EmphasisRun>& emphasis);
    // The words that view the page, whose roff source tells what it defines.
    void setSource(const QString& pageWords);
    // Reads that source beside the window, once, when the entries are wanted (the contents
    // shown, an address's entry): a View alone starts no more than man.
    void readSource();
    // The page has arrived whole: once its source is read too (or unreadable), the entries are
    // what the source defines.
    void complete();
    // How long the reader waits for a source before the layout's entries are used.
    static constexpr int sourceWaitMs = 3000;
    // Whether the entries are final: the page whole, and its source read or not asked for, or
    // waited for long enough. Work waiting for it runs then.
    bool settled() const;
    void whenSettled(const std::function<void()>& work);
    // The outline becomes what these terms define, each found in the page's lines in order; a
    // term the page's text does not show is left out.
    void place(const std::vector<SourceTerms::Term>& terms);
    bool fromSource() const { return !m_terms.empty(); }
    const std::vector<SourceTerms::Term>& sourceTerms() const { return m_terms; }
    // The name of the page as its header gives it ("LS(1)"), empty before it.
    const QString& headerName() const { return m_headerName; }

    const std::vector<Entry>& entries() const { return m_entries; }
    // The entry whose part of the page holds a position: the last one starting at or before it.
    std::optional<size_t> entryAt(int position) const;
    // The entries that match typed text, best first: the title is the text, starts with it (as
    // a whole word before as letters of one), a word of it is the text, a word starts with it,
    // it holds the text; each group in the page's order. Options keep their case ("-R" is not
    // "-r"); other text matches in any case.
    std::vector<size_t> matching(const QString& typed) const;
    // The entry a page address names after its "#": the best that matching() finds, if the
    // title is the name, starts with it or holds it as a word. Nothing when the page defines no
    // such entry.
    std::optional<size_t> named(const QString& name) const;

  signals:
    // The entries grew or were replaced.
    void changed();

  private:
    struct Line {
        QStringView text;
        int position = 0;
        int indent = 0;
        bool boldAtStart = false;
    };
    // A line that is an item if the next one is indented further, or if its text follows the
    // tag on the same line.
    struct Tag {
        QString title;
        int position = 0;
        int indent = 0;
        bool textBeside = false;
    };

    void takeLine(const Line& line);
    void addItemIfTagged(const Line& next);
    void keepLine(const Line& line);
    void startReading();
    void waitForSource();
    void sourceEnded();
    void runWhenSettled();

    // The lines of the page, for finding the source's terms in: each line's start, indent and
    // its first characters (from the indent on) in m_heads, made plain as SourceTerms makes
    // terms. A text with more lines than any page is read from its layout alone.
    struct Head {
        int position = 0;
        int indent = 0;
        qsizetype from = 0;
        int length = 0;
        bool cut = false; // the line goes on past its head
    };
    static constexpr size_t mostLines = 100'000;
    // Enough for a term's first words; a term that goes on past a line's head is titled by the
    // source's words.
    static constexpr qsizetype headLength = 40;
    std::vector<Head> m_lines;
    QString m_heads;
    bool m_tooManyLines = false;

    std::vector<SourceTerms::Term> m_terms;
    std::vector<SourceTerms::Term> m_read;
    QString m_pageWords;
    enum class Source { Unasked, Reading, Ended } m_source = Source::Unasked;
    bool m_wanted = false;
    bool m_complete = false;
    bool m_waitedOut = false;
    std::vector<std::function<void()>> m_whenSettled;

    QString m_open;
    int m_openStart = 0;
    std::vector<text::EmphasisRun> m_openEmphasis;

    std::vector<Entry> m_entries;
    bool m_headerSeen = false;
    QString m_headerName;
    bool m_previousBlank = true;
    std::optional<int> m_bodyIndent;
    std::optional<Tag> m_tag;
};

} // namespace pages::contents
