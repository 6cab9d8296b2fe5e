#pragma once

#include <QString>
#include <vector>

// A page's text and its emphasis, with no widgets: what the View puts in, and what Find, the
// references and the outline read.
namespace pages::text
{

enum Emphasis : unsigned char { Plain = 0, Bold = 1, Underline = 2 };

// A run of characters in the page's text (UTF-16 code units, as QString counts).
struct TextRange {
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    bool operator==(const TextRange&) const = default;
};

// Characters of the page that carry the same emphasis.
struct EmphasisRun {
    int start = 0;
    int length = 0;
    unsigned char emphasis = Plain;
    int end() const { return start + length; }
    bool operator==(const EmphasisRun&) const = default;
};

struct Page {
    QString text;
    std::vector<EmphasisRun> emphasis;
};

// A line of the page: where it starts in the page's text, and its characters without the line
// end.
struct Line {
    int position = 0;
    QString text;
};

} // namespace pages::text
