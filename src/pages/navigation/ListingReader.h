#pragma once

#include "PageTable.h"

#include <QByteArray>
#include <QObject>
#include <atomic>

namespace pages::navigation
{

// Turns apropos's listing into a page table as it arrives, a line at a time, in whatever
// thread it lives in: the installed pages' own, so that the window never waits for it.
class ListingReader : public QObject
{
    Q_OBJECT
  public:
    // A line longer than this is dropped: man-db's longest descriptions are a few hundred bytes,
    // so such a line is no page, and keeping it whole would let a listing without line ends
    // fill the memory.
    static constexpr qsizetype longestLine = 64 * 1024;

    // The reading stops at the next line once abandoned is set, from any thread.
    explicit ListingReader(const std::atomic<bool>* abandoned = nullptr) : m_abandoned(abandoned) {}

    // Reads the whole lines in bytes; the open end waits for the rest of its line. Each byte is
    // looked at once, however long its line.
    void take(QByteArrayView bytes);
    // Reads the last line, even without its line end, and gives the table, sealed.
    PageTable finish();

  private:
    const std::atomic<bool>* m_abandoned;
    PageTable m_table;
    QByteArray m_open;
    // The open line is longer than any page's: the rest of it is dropped as it comes.
    bool m_dropping = false;
};

} // namespace pages::navigation
