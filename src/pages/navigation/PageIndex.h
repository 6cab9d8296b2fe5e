#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace commands
{
class CommandJob;
}

namespace pages::navigation
{

struct IndexEntry {
    QString name;
    QString section;
    QString description;
};

// The installed manual pages, as man-db's index lists them (apropos). Read in the background,
// from the first use on; until then, and when there is no index, it holds no page.
class PageIndex : public QObject
{
    Q_OBJECT
  public:
    explicit PageIndex(QObject* parent = nullptr);

    // Starts reading the index, the first time only.
    void load();
    bool isLoaded() const { return m_loaded; }

    // Takes a whole listing as apropos writes it, one "name (section) - description" a line.
    void readListing(QByteArrayView listing);

    const IndexEntry& entry(int row) const { return m_entries[size_t(row)]; }

    // Whether a page of that name is installed in that section or one of its subsections
    // (3ssl is in 3); names compare as man compares them, without regard to case.
    bool contains(const QString& name, const QString& section) const;

    // Rows of the pages that match what was typed, at most limit: names starting with it, then
    // names holding it, then pages whose description holds each of its words. Typed text that
    // starts with a section ("3 pri") keeps to that section.
    std::vector<int> offers(const QString& typed, int limit) const;

  signals:
    void loaded();

  private:
    // Names and descriptions in lower case, for matching, each kept in one text with a line
    // feed after every entry: one search through it is much faster than one per entry.
    struct Folded {
        QString text;
        std::vector<qsizetype> starts;
        QStringView at(size_t row) const
        {
            return QStringView(text).sliced(starts[row], starts[row + 1] - starts[row] - 1);
        }
        // The rows holding needle, each once, in order.
        template <class Take> void rowsHolding(const QString& needle, Take take) const;
    };

    void readLines(bool toTheEnd);
    void takeLine(QByteArrayView line);
    void finish();
    // The first place in the sorted rows whose name is not before folded.
    size_t firstNamedFrom(const QString& folded) const;

    commands::CommandJob* m_job = nullptr;
    QByteArray m_unread;
    // In the order read; made as lines arrive, so that little is left for the end.
    std::vector<IndexEntry> m_entries;
    Folded m_names;
    Folded m_descriptions;
    // The rows sorted by name, then section, and each row's place in that order.
    std::vector<size_t> m_sorted;
    std::vector<size_t> m_rank;
    bool m_loaded = false;
};

} // namespace pages::navigation
