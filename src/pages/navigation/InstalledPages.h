#pragma once

#include "PageTable.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <vector>

class QThread;

namespace commands
{
class CommandJob;
}

namespace pages::navigation
{

class ListingReader;

struct InstalledPage {
    QString name;
    QString section;
    QString description;
};

// The installed manual pages, as man-db's index lists them (apropos). Read from the first use
// on, in a thread of its own: the window never waits for it. Until it has loaded, and when there
// is no man-db index, it holds no page.
class InstalledPages : public QObject
{
    Q_OBJECT
  public:
    // Past this much of a listing, apropos is stopped and the pages are those that came so far:
    // every page of a large distribution lists in under 10 MB.
    static constexpr qsizetype mostListing = 64 * 1024 * 1024;

    explicit InstalledPages(QObject* parent = nullptr);
    ~InstalledPages() override;

    // Starts reading the listing, the first time only.
    void load();
    bool isLoaded() const { return m_loaded; }

    // Takes a whole listing as apropos writes it, one "name (section) - description" a line, at
    // once; for the tests and the benchmark.
    void readListing(QByteArrayView listing);

    int size() const { return m_table.size(); }
    InstalledPage entry(int row) const;
    QString words(int row) const;
    const PageTable& table() const { return m_table; }

    // Whether a page of that name is installed in that section or one of its subsections
    // (3ssl is in 3); names compare as man compares them, without regard to case.
    bool contains(const QString& name, const QString& section) const;

    // Rows of the pages that match what was typed, at most limit: names starting with it, then
    // names holding it, then pages whose description holds each of its words. Typed text that
    // starts with a section ("3 pri") keeps to that section.
    std::vector<int> offers(const QString& typed, int limit) const;

    // How each row matches what was typed, as the offers match it, but every row: its name
    // starts with the text, or holds it further on, or else its description holds each word.
    enum class Match : quint8 { None, Start, Name, Description };
    std::vector<Match> match(const QString& typed) const;

  signals:
    void loaded();

  private:
    void adopt(PageTable table);

    commands::CommandJob* m_job = nullptr;
    QThread* m_thread = nullptr;
    ListingReader* m_reader = nullptr;
    std::atomic<bool> m_abandoned = false;
    qsizetype m_received = 0;
    PageTable m_table;
    bool m_loaded = false;
};

} // namespace pages::navigation
