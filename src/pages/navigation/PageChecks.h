#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <optional>

namespace pages::navigation
{

// Whether man finds a page, asked of man itself (man -w) for the pages man-db's index does not
// list, or before the listing has been read. Each page is asked about once; the answer is kept.
class PageChecks : public QObject
{
    Q_OBJECT
  public:
    explicit PageChecks(QObject* parent);

    // The answer for a page, when there is one; otherwise man is asked, and answered() follows.
    std::optional<bool> found(const QString& name, const QString& section);

  signals:
    void answered(const QString& name, const QString& section, bool found);

  private:
    // "section name": true or false once answered, absent while asked or never asked.
    QHash<QString, bool> m_answers;
    QSet<QString> m_asked;
};

} // namespace pages::navigation
