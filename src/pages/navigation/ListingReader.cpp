/*
 * Rebuilds lines across chunk boundaries, adding each whole line to the table, keeping a partial
 * line in m_open and discarding any line that grows past longestLine.
 */
#include "ListingReader.h"

namespace pages::navigation
{

void ListingReader::take(QByteArrayView bytes)
{
    qsizetype from = 0;
    for (qsizetype end; (end = bytes.indexOf('\n', from)) >= 0; from = end + 1) {
        if (m_abandoned && m_abandoned->load(std::memory_order_relaxed))
            return;
        const QByteArrayView piece = bytes.sliced(from, end - from);
        // The line end of an overlong line that was being dropped: the line is skipped and normal
        // reading resumes.
        if (m_dropping) {
            m_dropping = false;
        } else if (m_open.isEmpty()) {
            m_table.add(piece);
        } else if (m_open.size() + piece.size() <= longestLine) {
            m_table.add(m_open.append(piece));
        }
        m_open.clear();
    }
    const QByteArrayView rest = bytes.sliced(from);
    if (m_dropping || rest.isEmpty())
        return;
    if (m_open.size() + rest.size() > longestLine) {
        m_dropping = true;
        // Assigning a new array releases the buffer too, which clear() would keep.
        m_open = QByteArray(); // its room too
        return;
    }
    m_open.append(rest);
}

PageTable ListingReader::finish()
{
    if (!m_dropping && !m_open.isEmpty())
        m_table.add(m_open);
    m_open = QByteArray();
    m_table.seal();
    return std::move(m_table);
}

} // namespace pages::navigation
