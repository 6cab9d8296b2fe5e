#pragma once

#include "PageFiles.h"
#include "commands/CommandJob.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace find::fulltext
{

// Pages of one manual folder formatted by one mandoc for the index: starting a process costs
// more than formatting most pages, so mandoc is given many at once. Each page is named through
// a file of ours that includes it (".so man1/ls.1.gz": mandoc reads only the first compressed
// file named on its command line, but every one included), and a page of ours follows each,
// with random words in its header and footer, so that mandoc's output is cut back into pages. The
// text is for the index only: the page viewed is man's.
class FormatBatch
{
  public:
    struct Piece {
        PageFile file;
        // mandoc's text of the page; empty when it gave none, or only that an included file
        // is missing.
        QByteArray text;
    };

    static constexpr int mostPages = 32;
    // Formatting for the index yields to the reader's Views, yet not so far that a machine
    // busy with other work starves it: at nice 19, two busy loops left it 2 % of the pace.
    static constexpr int niceness = 10;

    // Whether mandoc can be given the file: uncompressed or gzip, with a name it reads.
    static bool suits(const PageFile& file);
    // The folder holding the file's "manN" folder, where the files a page includes are found.
    static QString folderOf(const PageFile& file);

    // files are of one folder; the files that include them are written into scratch, under
    // names of slot's own.
    FormatBatch(std::vector<PageFile> files, const QString& scratch, int slot);

    // Writes the files mandoc is given; false when they cannot be written.
    bool prepare();
    commands::Command command() const;
    // mandoc's output as it arrives. False once it holds more than any page should, when
    // mandoc is to be stopped.
    bool feed(const QByteArray& bytes);
    // The pages mandoc has formatted since the last call.
    std::vector<Piece> takeFormatted();
    // After mandoc ended: the page it was formatting when it ended early, if any...
    std::vector<PageFile> interrupted() const;
    // ...and those it never came to.
    std::vector<PageFile> unreached() const;

  private:
    QString includer(size_t at) const;
    QString sentinelPath() const;

    std::vector<PageFile> m_files;
    QString m_scratch;
    int m_slot = 0;
    // Random words in the header and the footer of our page between two of the batch.
    QByteArray m_head;
    QByteArray m_foot;
    QByteArray m_pending;
    qsizetype m_searchedUpTo = 0;
    size_t m_done = 0;
    bool m_inSentinel = false;
    std::vector<Piece> m_formatted;
};

} // namespace find::fulltext
