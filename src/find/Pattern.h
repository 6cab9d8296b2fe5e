#pragma once

#include <QString>
#include <memory>

struct pcre2_real_code_16;

namespace find
{

// A regular expression compiled by PCRE2 for text in QString's own units (UTF-16), the engine
// behind QRegularExpression, used directly because it reports why a search could not finish.
// Perl-compatible; case counts, as in grep; ^ and $ also match at every line end.
class Pattern
{
  public:
    explicit Pattern(const QString& pattern);

    bool isValid() const { return m_code != nullptr; }
    // Why it cannot be searched, for the reader: a fault at a position, or valid but too large
    // for the engine with the stops that let a search be abandoned at once. Empty when it can.
    QString problem() const;

    pcre2_real_code_16* code() const { return m_code.get(); }

  private:
    std::shared_ptr<pcre2_real_code_16> m_code;
    QString m_error;
    int m_errorOffset = -1;
    bool m_tooLarge = false;
};

// The engine's own words for one of its error codes.
QString engineMessage(int errorCode);

} // namespace find
