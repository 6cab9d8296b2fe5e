#pragma once

#include <QByteArray>
#include <QCoreApplication>

namespace commands
{

// The start and the end of a stream that may be far too long to keep whole: a command that floods
// its output must not fill the memory.
class HeadAndTail
{
  public:
    static constexpr qsizetype kept = 64 * 1024; // from the start and from the end each

    void append(const QByteArray& bytes)
    {
        const qsizetype toHead = std::min(bytes.size(), kept - m_head.size());
        m_head += bytes.first(toHead);
        const QByteArrayView rest = QByteArrayView(bytes).sliced(toHead);
        // Only the end of a large read is copied.
        if (rest.size() >= kept) {
            m_leftOut += m_tail.size() + rest.size() - kept;
            m_tail = rest.last(kept).toByteArray();
            return;
        }
        m_tail += rest;
        if (m_tail.size() > kept) {
            m_leftOut += m_tail.size() - kept;
            m_tail.remove(0, m_tail.size() - kept);
        }
    }
    QByteArray bytes() const
    {
        if (m_leftOut == 0)
            return m_head + m_tail;
        return m_head + '\n' +
               QCoreApplication::translate("commands", "[%1 bytes left out]")
                   .arg(m_leftOut)
                   .toLocal8Bit() +
               '\n' + m_tail;
    }

  private:
    QByteArray m_head;
    QByteArray m_tail;
    qsizetype m_leftOut = 0;
};

} // namespace commands
