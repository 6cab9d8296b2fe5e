/*
 * Builds the table of installed pages by running the listing command through a CommandJob and
 * passing its output, chunk by chunk, to a ListingReader that lives in a QThread of its own. When
 * the job finishes, the reader's finish() runs on that thread, and the sealed table is posted back
 * to this object's thread, where adopt() keeps the first table only and emits loaded().
 * m_abandoned is shared with the reader so that the destructor can stop it between lines.
 * contains() and offers() return nothing before a table is adopted; match() reads whatever the
 * table holds.
 */
#include "InstalledPages.h"

#include "ListingReader.h"
#include "commands/CommandLines.h"

#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <memory>

namespace pages::navigation
{

namespace
{

// What was typed, folded as the table is: a section when it comes first ("3 pri"), the words,
// and the words as one text.
struct Typed {
    QByteArray section;
    QList<QByteArray> words;
    QByteArray text;

    // Lower-cases the text and splits it at blanks, dropping empty parts. The first word becomes
    // the section only when more words follow it: "3 pri" gives section "3", words ["pri"] and
    // text "pri", while "3" alone is the single word "3" with no section.
    explicit Typed(const QString& typed)
    {
        // Matched against lower-cased text, so only lower-case letters need to follow the leading
        // digit or "n".
        static const QRegularExpression sectionWord(QStringLiteral("^[1-9n][a-z0-9]*$"));
        QStringList split = typed.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (split.size() > 1 && sectionWord.match(split.first()).hasMatch())
            section = split.takeFirst().toUtf8();
        for (const QString& word : split)
            words.append(word.toUtf8());
        text = words.join(' ');
    }
    // The longest word is the rarest: rows holding it are checked for the others.
    const QByteArray& rarest() const
    {
        // Callers check first that words is not empty, since max_element on an empty list returns
        // its end. Of equal lengths the first wins: for "copy file" it is "copy".
        return *std::max_element(words.begin(), words.end(),
                                 [](const auto& a, const auto& b) { return a.size() < b.size(); });
    }
    bool describes(QByteArrayView description) const
    {
        // Every word must appear somewhere in the description, in any order; callers pass the
        // folded description, so both sides are lower case.
        return std::all_of(words.begin(), words.end(),
                           [&](const QByteArray& word) { return description.contains(word); });
    }
};

} // namespace

InstalledPages::InstalledPages(QObject* parent) : QObject(parent) {}

InstalledPages::~InstalledPages()
{
    // The reader stops at its next line; nothing of it reaches this object any more.
    if (m_thread) {
        // The flag is set before quitting, so the reader's loop and the queued finishing call both
        // return early. wait() then blocks until the thread has ended, before m_abandoned, which
        // the reader points at, is destroyed.
        m_abandoned = true;
        m_thread->quit();
        m_thread->wait();
    }
}

void InstalledPages::load()
{
    // A second call does nothing while a load runs or once a table has been adopted, including one
    // taken by readListing().
    if (m_thread || m_loaded)
        return;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("installed pages"));
    // Created without a parent so that it can be moved to the thread; the thread's finished()
    // deletes it there.
    m_reader = new ListingReader(&m_abandoned);
    m_reader->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread->start();

    m_job = new commands::CommandJob(this);
    m_job->setOutputSink([this](const QByteArray& bytes) {
        // The chunk that crosses the limit is still passed on and the job is stopped; later chunks
        // are ignored. For example, with 63 MB received, a 2 MB chunk brings the total to 65 MB,
        // is forwarded, and stops the job.
        if (m_received > mostListing)
            return;
        m_received += bytes.size();
        if (m_received > mostListing)
            m_job->stop();
        // The reader lives in another thread, so this call is queued onto it. Queued calls arrive
        // in the order they were posted, so lines are rebuilt in the order the listing wrote them.
        QMetaObject::invokeMethod(m_reader, [reader = m_reader, bytes] { reader->take(bytes); });
    });
    m_job->setErrorSink([](const QByteArray&) {});
    // Without man-db's index (apropos failing or missing) there is nothing to offer; the window
    // works as before.
    connect(m_job, &commands::CommandJob::finished, this, [this] {
        m_job->deleteLater();
        // Posted after every take() call, so finish() sees all the output that was forwarded.
        m_job = nullptr;
        QMetaObject::invokeMethod(m_reader, [pages = this, reader = m_reader] {
            if (pages->m_abandoned)
                return;
            // The table is handed over through a shared pointer, so the lambda posted back
            // captures a pointer rather than the table itself.
            auto table = std::make_shared<PageTable>(reader->finish());
            QMetaObject::invokeMethod(pages, [pages, table] { pages->adopt(std::move(*table)); });
        });
    });
    m_job->start(commands::listingCommand());
}

void InstalledPages::readListing(QByteArrayView listing)
{
    // Reads synchronously on the calling thread, with no abandon flag and no job.
    ListingReader reader;
    reader.take(listing);
    adopt(reader.finish());
}

void InstalledPages::adopt(PageTable table)
{
    // The reader is done: its thread ends and deletes it.
    if (m_thread)
        m_thread->quit();
    // When a table is already adopted, a later one is discarded, but the thread is still told to
    // end.
    m_reader = nullptr;
    if (m_loaded)
        return;
    m_table = std::move(table);
    m_loaded = true;
    emit loaded();
}

InstalledPage InstalledPages::entry(int row) const
{
    return {QString::fromUtf8(m_table.name(row)), QString::fromUtf8(m_table.section(row)),
            QString::fromUtf8(m_table.description(row))};
}

QString InstalledPages::words(int row) const
{
    // The form the page field takes: section "3" and name "printf" give "3 printf".
    return QString::fromUtf8(m_table.section(row)) + QLatin1Char(' ') +
           QString::fromUtf8(m_table.name(row));
}

bool InstalledPages::contains(const QString& name, const QString& section) const
{
    if (!m_loaded)
        return false;
    // Walks the run of entries in name order whose folded name equals the folded name. A section
    // matches by prefix: "3ssl" is in "3", and an empty section matches any.
    const QByteArray folded = foldCase(name.toUtf8());
    const QByteArray wanted = section.toUtf8();
    for (int place = m_table.firstNamedFrom(folded);
         place < m_table.size() && m_table.foldedName(m_table.byName(place)) == folded; ++place)
        if (m_table.section(m_table.byName(place)).startsWith(wanted))
            return true;
    return false;
}

std::vector<int> InstalledPages::offers(const QString& typed, int limit) const
{
    const Typed query(typed);
    if (query.words.isEmpty() || !m_loaded)
        return {};
    const QByteArray& text = query.text;

    std::vector<int> rows;
    // Adds the row only when its section starts with the typed section (always true when none was
    // typed). It returns whether there is still room below the limit.
    auto offer = [&](int row) {
        if (m_table.section(row).startsWith(query.section))
            rows.push_back(row);
        return int(rows.size()) < limit;
    };
    // Sorted by name, the names that start with the text stand together.
    for (int place = m_table.firstNamedFrom(text);
         place < m_table.size() && m_table.foldedName(m_table.byName(place)).startsWith(text);
         ++place)
        if (!offer(m_table.byName(place)))
            return rows;
    // The other groups are found in the order read, and each is put in order by name.
    auto inOrder = [&](size_t from) {
        // Sorts only the rows added since from by their place in name order, so the rows of
        // earlier stages keep their places.
        std::sort(rows.begin() + qsizetype(from), rows.end(),
                  [&](int a, int b) { return m_table.placeOf(a) < m_table.placeOf(b); });
        return int(rows.size()) < limit;
    };
    size_t from = rows.size();
    // Rows whose name starts with the text were offered in the first stage and are skipped here;
    // any other row holding the text is offered.
    m_table.namesHolding(
        text, [&](int row) { return m_table.foldedName(row).startsWith(text) || offer(row); });
    if (!inOrder(from))
        return rows;
    from = rows.size();
    // Candidates are the descriptions holding the longest word; each is checked for all the words.
    // Rows whose name holds the text belong to the previous stage and are skipped.
    m_table.descriptionsHolding(query.rarest(), [&](int row) {
        if (m_table.foldedName(row).contains(text) ||
            !query.describes(m_table.foldedDescription(row)))
            return true;
        return offer(row);
    });
    inOrder(from);
    return rows;
}

std::vector<InstalledPages::Match> InstalledPages::match(const QString& typed) const
{
    // One entry per row, all None to start. A row outside the typed section stays None.
    std::vector<Match> matches(size_t(m_table.size()), Match::None);
    const Typed query(typed);
    if (query.words.isEmpty())
        return matches;
    auto inSection = [&](int row) { return m_table.section(row).startsWith(query.section); };
    m_table.namesHolding(query.text, [&](int row) {
        if (inSection(row))
            matches[size_t(row)] =
                m_table.foldedName(row).startsWith(query.text) ? Match::Start : Match::Name;
        return true;
    });
    // Only rows not already matched by name are considered, so Start and Name take precedence over
    // Description.
    m_table.descriptionsHolding(query.rarest(), [&](int row) {
        if (matches[size_t(row)] == Match::None && inSection(row) &&
            query.describes(m_table.foldedDescription(row)))
            matches[size_t(row)] = Match::Description;
        return true;
    });
    return matches;
}

} // namespace pages::navigation
