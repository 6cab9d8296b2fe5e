/*
 * Builds the flat row list of the all-pages window from the installed page table, in two stages.
 * order() runs on each load: it puts each table row under a section key (the leading digit, or
 * else the whole section name), ranks the keys, and sorts the rows so that each section's rows sit
 * together in name order. list() runs on every filter or section change. It walks that grouping
 * and writes a heading code before each section's first listed page, then one shared heading
 * before the description matches. filter() and takeSection() wrap list() in a model reset, and
 * reload() runs both stages again.
 */
#include "SectionRows.h"

#include "pages/navigation/InstalledPages.h"

#include <QFont>
#include <array>
#include <map>

namespace pages::allpages
{

using navigation::InstalledPages;

namespace
{

// The sections a reader knows by their titles, in the manual's order; any other comes after
// them, in order of its name.
const std::array<std::pair<const char*, const char*>, 12> knownSections{{
    {"1", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "User commands")},
    {"2", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "System calls")},
    {"3", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "Library calls")},
    {"4", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "Special files")},
    {"5", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "File formats and conventions")},
    {"6", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "Games")},
    {"7", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "Overviews and conventions")},
    {"8", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "System administration")},
    {"9", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "Kernel routines")},
    {"n", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "New commands (Tcl/Tk)")},
    {"l", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "Local commands")},
    {"0", QT_TRANSLATE_NOOP("pages::allpages::SectionRows", "Header files")},
}};

// Where a section belongs: its leading digit (3ssl and 3pm are in 3), or the whole section.
QByteArrayView keyOf(QByteArrayView section)
{
    // "3ssl" gives "3", "n" stays "n", and an empty section stays empty and becomes a key of its
    // own.
    return !section.isEmpty() && section[0] >= '0' && section[0] <= '9' ? section.first(1)
                                                                        : section;
}

// Known sections first, in their order ("0" is not among the first: it is no classic one).
std::pair<int, QByteArrayView> rankOf(QByteArrayView key)
{
    // The loop stops one short, so "0" gets the same rank as unknown keys and is ordered among
    // them by name, although it still gets its known title.
    for (int known = 0; known < int(knownSections.size()) - 1; ++known)
        if (key == knownSections[size_t(known)].first)
            return {known, {}};
    // Each unknown key has rank 12, so the pair comparison sorts unknown keys by the key's bytes,
    // after every known one.
    return {int(knownSections.size()), key};
}

} // namespace

SectionRows::SectionRows(const InstalledPages* installed, QObject* parent)
    : QAbstractListModel(parent), m_installed(installed)
{
    // Builds the rows at once; until the table has loaded, order() sees zero rows and the list
    // stays empty.
    reload();
}

void SectionRows::reload()
{
    order();
    // Filtering again with the stored text rebuilds the rows and resets the model against the new
    // grouping.
    filter(m_typed);
}

// Puts the table's rows, already in order of name, into their sections: one pass to find each
// row's section, one to place it.
void SectionRows::order()
{
    const navigation::PageTable& table = m_installed->table();
    // An unloaded table counts as empty, so nothing below reads a table that is not there.
    const int size = m_installed->isLoaded() ? table.size() : 0;
    std::map<QByteArray, int> keys;
    std::vector<int> sectionOf(static_cast<size_t>(size));
    // Caches each digit key's id, so most rows skip the map lookup; -1 marks a digit not yet seen.
    std::array<int, 10> digitKeys;
    digitKeys.fill(-1);
    for (int row = 0; row < size; ++row) {
        const QByteArrayView key = keyOf(table.section(row));
        int* digit = key.size() == 1 && key[0] >= '0' && key[0] <= '9'
                         ? &digitKeys[size_t(key[0] - '0')]
                         : nullptr;
        if (!digit || *digit < 0) {
            // emplace reads the size before it inserts, so ids count up in order of first
            // appearance; a key already present keeps its id.
            const auto known = keys.emplace(key.toByteArray(), int(keys.size())).first;
            if (digit)
                *digit = known->second;
            sectionOf[size_t(row)] = known->second;
        } else {
            sectionOf[size_t(row)] = *digit;
        }
    }

    // The map's own order is plain byte order. The sort by rankOf gives display order; for
    // example, keys "3" and "1" with ids 0 and 1 come out as "1" and then "3".
    std::vector<std::map<QByteArray, int>::const_iterator> sorted;
    for (auto key = keys.cbegin(); key != keys.cend(); ++key)
        sorted.push_back(key);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return rankOf(a->first) < rankOf(b->first); });
    // Turns an id from the first pass into the section's index in m_sections.
    std::vector<int> placeOfSection(keys.size());
    m_sections.clear();
    for (const auto& key : sorted) {
        placeOfSection[size_t(key->second)] = int(m_sections.size());
        // This search covers all twelve known sections, so "0" still gets its title here even
        // though rankOf leaves it unranked.
        const auto known = std::find_if(knownSections.begin(), knownSections.end(),
                                        [&](const auto& s) { return key->first == s.first; });
        const QString title = known != knownSections.end()
                                  ? tr(known->second)
                                  : tr("Section %1").arg(QString::fromUtf8(key->first));
        m_sections.push_back(
            {key->first, tr("%1 \u2014 %2").arg(QString::fromUtf8(key->first), title)});
    }

    // A counting sort: each section's count goes into the next slot, then prefix sums. For
    // example, counts 2 and 3 give starts 0, 2 and 5.
    m_sectionStarts.assign(m_sections.size() + 1, 0);
    for (int& section : sectionOf) {
        section = placeOfSection[size_t(section)];
        ++m_sectionStarts[size_t(section) + 1];
    }
    for (size_t section = 1; section < m_sectionStarts.size(); ++section)
        m_sectionStarts[section] += m_sectionStarts[section - 1];
    // One write cursor per section, starting at that section's first slot.
    std::vector<int> next(m_sectionStarts.begin(), m_sectionStarts.end() - 1);
    m_bySection.resize(size_t(size));
    // Walking the table in name order and appending to each section's cursor keeps every section's
    // rows in name order.
    for (int place = 0; place < size; ++place) {
        const int row = table.byName(place);
        m_bySection[size_t(next[size_t(sectionOf[size_t(row)])]++)] = row;
    }
}

void SectionRows::filter(const QString& typed)
{
    m_typed = typed;
    // The reset must bracket the change to m_rows, so views never index rows that have already
    // been replaced.
    beginResetModel();
    list();
    endResetModel();
}

void SectionRows::list()
{
    m_rows.clear();
    // Text of only blanks counts as no filter.
    const bool all = m_typed.trimmed().isEmpty();
    // matches is indexed by table row and is filled only when filtering; is() must not be called
    // when all is true.
    const std::vector<InstalledPages::Match> matches =
        all ? std::vector<InstalledPages::Match>() : m_installed->match(m_typed);
    auto is = [&](int row, InstalledPages::Match match) { return matches[size_t(row)] == match; };
    const auto taken = [this](size_t section) {
        return m_taken.isEmpty() || m_sections[section].key == m_taken;
    };
    for (size_t section = 0; section < m_sections.size(); ++section) {
        if (!taken(section))
            continue;
        bool headed = false;
        // Names starting with the text first: "print" lists printf before fprintf.
        for (const InstalledPages::Match match :
             {InstalledPages::Match::Start, InstalledPages::Match::Name})
            for (int place = m_sectionStarts[section]; place < m_sectionStarts[section + 1];
                 ++place) {
                const int row = m_bySection[size_t(place)];
                // Unfiltered, only the Start pass lists rows, so each page appears once.
                if (all ? match != InstalledPages::Match::Start : !is(row, match))
                    continue;
                // The heading goes in just before the section's first listed page, so a section
                // with no matches gets no heading.
                if (!std::exchange(headed, true))
                    m_rows.push_back(-1 - int(section));
                m_rows.push_back(row);
            }
    }
    // Description matches come after every section, under one heading coded with the section
    // count.
    bool headed = false;
    for (size_t section = 0; section < m_sections.size() && !all; ++section) {
        if (!taken(section))
            continue;
        for (int place = m_sectionStarts[section]; place < m_sectionStarts[section + 1]; ++place) {
            const int row = m_bySection[size_t(place)];
            if (!is(row, InstalledPages::Match::Description))
                continue;
            if (!std::exchange(headed, true))
                m_rows.push_back(-1 - int(m_sections.size()));
            m_rows.push_back(row);
        }
    }
    // Headings are negative, so only page rows are counted.
    m_pages = int(std::count_if(m_rows.begin(), m_rows.end(), [](int row) { return row >= 0; }));
}

int SectionRows::rowCount(const QModelIndex& parent) const
{
    // The model is flat: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SectionRows::data(const QModelIndex& index, int role) const
{
    const int row = m_rows[size_t(index.row())];
    if (row < 0) {
        // A code at or past the section count is the description heading.
        const auto section = size_t(-1 - row);
        if (role == Qt::DisplayRole)
            return section < m_sections.size()
                       ? m_sections[section].heading
                       : tr("Descriptions holding \u201c%1\u201d").arg(m_typed.trimmed());
        // Headings are drawn in bold, and every other role of a heading is empty.
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const navigation::InstalledPage entry = m_installed->entry(row);
        // For example, "printf (3) — formatted output", also used as the tooltip so that cut-off
        // rows can be read whole.
        return tr("%1 (%2) \u2014 %3").arg(entry.name, entry.section, entry.description);
    }
    return {};
}

Qt::ItemFlags SectionRows::flags(const QModelIndex& index) const
{
    // Headings are passed over by the arrow keys and cannot be chosen. Views ask for the flags
    // of no row too.
    if (!index.isValid() || isHeading(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString SectionRows::words(int row) const
{
    // Maps the view row to its table row before asking the installed pages.
    return m_installed->words(m_rows[size_t(row)]);
}

int SectionRows::firstPage() const
{
    const auto first = std::find_if(m_rows.begin(), m_rows.end(), [](int row) { return row >= 0; });
    // Returns -1 when every row is a heading or there are no rows.
    return first == m_rows.end() ? -1 : int(first - m_rows.begin());
}

int SectionRows::sectionSize(int section) const
{
    // Counts the section's pages in the whole table, whatever the filter.
    return m_sectionStarts[size_t(section) + 1] - m_sectionStarts[size_t(section)];
}

void SectionRows::takeSection(const QByteArray& key)
{
    m_taken = key;
    // Refilters with the same text, so the taken section applies at once; a key that matches no
    // section leaves no rows.
    filter(m_typed);
}

// For rows [H0, a, b, H1, c], step 1 from row 1 finds H1 at row 3 and returns 4; step -1 from row
// 4 goes back to H1, then to H0, and returns 1.
int SectionRows::sectionPage(int row, int step) const
{
    const int count = int(m_rows.size());
    // The row is clamped into the list, so a row past either end starts from that end.
    int heading = std::clamp(row, 0, std::max(0, count - 1));
    if (step > 0) {
        ++heading;
        while (heading < count && !isHeading(heading))
            ++heading;
    } else {
        // Past the heading of the row's own section to the one before it.
        while (heading >= 0 && !isHeading(heading))
            --heading;
        --heading;
        while (heading >= 0 && !isHeading(heading))
            --heading;
    }
    // Returns -1 when there is no heading that way, or when nothing but another heading follows
    // it.
    if (heading < 0 || heading + 1 >= count || isHeading(heading + 1))
        return -1;
    return heading + 1;
}

} // namespace pages::allpages
