#pragma once

#include "pages/text/Page.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class QTextDocument;

namespace pages::contents
{

// The outline of a page as man lays it out: its sections (headings at the margin), their
// subsections (indented by three), and the items that define options and commands (tagged
// paragraphs whose bold tag stands at the section's indent, their text indented further). Built
// line by line while the page arrives; kept with the document that shows the page, so that an
// earlier page brought back brings its outline back too.
class PageOutline : public QObject
{
    Q_OBJECT
  public:
    enum class Level { Section, Subsection, Item };
    struct Entry {
        Level level;
        QString title;
        int position; // where its line starts in the page's text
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

    const std::vector<Entry>& entries() const { return m_entries; }
    // The entry whose part of the page holds a position: the last one starting at or before it.
    std::optional<size_t> entryAt(int position) const;
    // The entries that match typed text, best first: a word of the title that is the text, then
    // one that starts with it, then titles that hold it; each group in the page's order.
    std::vector<size_t> matching(const QString& typed) const;
    // The entry a page address names after its "#": a title or a word of one, as matching()
    // ranks them.
    std::optional<size_t> named(const QString& name) const;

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
