#pragma once

#include "SourceTerms.h"

#include <QObject>
#include <QPointer>

namespace commands
{
class CommandJob;
struct Result;
} // namespace commands

namespace pages::contents
{

// Reads what a page's roff source defines, beside the window: man names the source's files (-w)
// and hands them over uncompressed in UTF-8, and the terms are read as the bytes arrive. A page
// without a source that man can read (no such page, a pipe, a source past any real page's size)
// is told as unread. Deleting it stops man.
class PageSource : public QObject
{
    Q_OBJECT
  public:
    // Far more than the largest installed source (about 1 MB).
    static constexpr qsizetype mostBytes = 16 * 1024 * 1024;

    // Starts at once: the words as the View hands them to man.
    PageSource(const QString& pageWords, QObject* parent);

  signals:
    // Once, either of them.
    void read(const std::vector<pages::contents::SourceTerms::Term>& terms);
    void unread();

  private:
    void readFiles(const commands::Result& result);
    void conclude(const commands::Result& result);
    void fail();

    QPointer<commands::CommandJob> m_job;
    SourceTerms m_terms;
    qsizetype m_bytes = 0;
    bool m_ended = false;
};

} // namespace pages::contents
