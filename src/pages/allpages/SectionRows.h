#pragma once

#include <QAbstractListModel>
#include <vector>

namespace pages::navigation
{
class InstalledPages;
}

namespace pages::allpages
{

// The rows of the all-pages window: every section's heading ("1 — User commands") and its pages
// in order of name, the sections in the manual's order (1 to 9, n, l, then any others; 3ssl is
// in 3). Filtered, the pages whose name holds the typed text come first, by section (in each,
// names starting with it before the others), then under a heading of their own those whose
// description holds each typed word. One section may be taken whole: the rows are then its
// pages alone, filtered within it.
class SectionRows : public QAbstractListModel
{
    Q_OBJECT
  public:
    SectionRows(const navigation::InstalledPages* installed, QObject* parent);

    // Lists the installed pages anew, as filtered; for when it has loaded.
    void reload();
    void filter(const QString& typed);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool isHeading(int row) const { return m_rows[size_t(row)] < 0; }
    // The page's words for View ("3 printf"); row is no heading.
    QString words(int row) const;
    // How many pages are listed, headings left out; the row of the first, -1 when none.
    int pages() const { return m_pages; }
    int firstPage() const;

    // The sections, each with its heading ("5 — File formats and conventions"), the key a
    // section is taken by ("5") and how many pages it holds.
    int sections() const { return int(m_sections.size()); }
    QString sectionHeading(int section) const { return m_sections[size_t(section)].heading; }
    QByteArray sectionKey(int section) const { return m_sections[size_t(section)].key; }
    int sectionSize(int section) const;
    // Keeps the rows to one section, by its key; empty for every section.
    void takeSection(const QByteArray& key);
    const QByteArray& takenSection() const { return m_taken; }
    // The row of the first page under the next (step 1) or the previous (step -1) heading from
    // a row; -1 when there is none.
    int sectionPage(int row, int step) const;

  private:
    struct Section {
        QByteArray key; // "1", "n", or a whole section that is neither
        QString heading;
    };

    void order();
    void list();

    const navigation::InstalledPages* m_installed;
    QString m_typed;
    QByteArray m_taken;
    std::vector<Section> m_sections;
    // The table's rows by section, then name; where each section's rows start, and one past
    // the last.
    std::vector<int> m_bySection;
    std::vector<int> m_sectionStarts;
    // A page's row in the table, or a heading: -1 - (its section), or -1 - (the number of
    // sections) for the pages found by their descriptions.
    std::vector<int> m_rows;
    int m_pages = 0;
};

} // namespace pages::allpages
