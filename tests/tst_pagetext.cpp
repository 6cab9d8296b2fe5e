#include "TestSupport.h"

#include <QClipboard>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

// The page's text in its area: emphasis, long and short lines, reserved characters and what is
// painted.
class PageTextTest : public WindowTest
{
    Q_OBJECT

  private slots:
    void emphasisOfAPage();
    void noBreakSpacesSurvive();
    void veryLongLines();
    void linesShareBlocks();
    void charactersTheDocumentReserves_data();
    void charactersTheDocumentReserves();
    void onlyTheScreenIsPainted();
    void emphasisOfALaterPiece();

  private:
    void view(const QString& name) { viewPage(window, name); }
};

void PageTextTest::emphasisOfAPage()
{
    auto emphasisAt = [this](const QString& word) {
        const int at = int(window->editarea()->text().indexOf(word));
        for (const auto& run : window->editarea()->emphasis())
            if (run.start <= at && at + word.size() <= run.end())
                return int(run.emphasis);
        return int(pages::text::Plain);
    };
    view("tarvemph");
    const QString text = window->editarea()->text();
    const auto runs = window->editarea()->emphasis();
    QCOMPARE(emphasisAt("SYNOPSIS"), B);
    QCOMPARE(emphasisAt("tarvemph -o"), pages::text::Plain);
    QCOMPARE(emphasisAt("file"), U);
    QCOMPARE(emphasisAt("-o"), B);
    QCOMPARE(emphasisAt("output"), U);
    QCOMPARE(emphasisAt(QString::fromUtf8("Größe")), B);
    QCOMPARE(emphasisAt("and plain after"), pages::text::Plain);
    QCOMPARE(emphasisAt("alpha"), pages::text::Plain);

    // Shown in the fixed-pitch font: bold takes no more room than plain.
    QFont bold = window->editarea()->font();
    bold.setBold(true);
    QCOMPARE(QFontMetricsF(bold).horizontalAdvance("NAME"),
             QFontMetricsF(window->editarea()->font()).horizontalAdvance("NAME"));

    // A match keeps the emphasis of its characters.
    QVERIFY(window->menuHandlers().run("FindFind"));
    QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText(QString::fromUtf8("Größe"));
    finder->PushButton1()->click();
    QTRY_VERIFY(!finder);
    window->editarea()->viewport()->grab();
    const QTextBlock block =
        window->editarea()->document()->findBlock(int(text.indexOf(QString::fromUtf8("Größe"))));
    bool boldAndRed = false;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        boldAndRed |= range.format.fontWeight() == QFont::Bold &&
                      range.format.foreground().color() == QColor(0xff, 0, 0) && range.length == 5;
    QVERIFY(boldAndRed);

    // The user's own kept formatting gives the same page.
    {
        ScopedEnvironment keep("MAN_KEEP_FORMATTING", "1");
        view("tarvemph");
        QCOMPARE(window->editarea()->text(), text);
        QCOMPARE(runsOf(window->editarea()->emphasis()), runsOf(runs));
    }

    // Emphasis written as SGR sequences reads the same.
    QTemporaryDir tools;
    writeTool(tools.path(), "man", "printf '\\033[1mNAME\\033[0m\\n  \\033[4mfile\\033[24m\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("tarvemph");
    QCOMPARE(window->editarea()->text(), QStringLiteral("NAME\n  file\n"));
    QCOMPARE(runsOf(window->editarea()->emphasis()), (Runs{{0, 4, B}, {7, 4, U}}));

    // Edits keep the emphasis of the characters they leave alone.
    QTextCursor cursor(window->editarea()->document());
    cursor.setPosition(2);
    cursor.insertText("-");
    QCOMPARE(runsOf(window->editarea()->emphasis()), (Runs{{0, 2, B}, {3, 2, B}, {8, 4, U}}));
}

void PageTextTest::noBreakSpacesSurvive()
{
    const QString noBreak = QString::fromUtf8("use\u00A0Literal");
    view("tarvemph");
    QVERIFY(window->editarea()->text().contains(noBreak));

    window->editarea()->selectAll();
    window->editarea()->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), window->editarea()->text());

    QTemporaryDir tools;
    writeTool(tools.path(), "lp",
              "for file; do :; done; cp \"$file\" \"$(dirname \"$0\")/printed\"\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    runOutput(window, "FilePrint");
    QFile printed(tools.filePath("printed"));
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QCOMPARE(printed.readAll(), window->editarea()->text().toUtf8());

    QVERIFY(window->menuHandlers().run("FindFind"));
    QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText("e\\x{a0}L");
    finder->PushButton1()->click();
    QTRY_VERIFY(!finder);
    QCOMPARE(window->editarea()->textCursor().selectedText(), QString::fromUtf8("e\u00A0L"));
}

// A line of 10,000 characters is shown in several blocks, so no single block takes long to lay
// out, but the page's text, its emphasis, Find and copying see one line.
void PageTextTest::veryLongLines()
{
    QTemporaryDir tools;
    // "BOLD" overstruck across the first block border (4096), "needle" across the second.
    writeTool(tools.path(), "man",
              "printf 'first\\n'; head -c 4094 /dev/zero | tr '\\0' a\n"
              "printf 'B\\bBO\\bOL\\bLD\\bD'; head -c 4090 /dev/zero | tr '\\0' b\n"
              "printf 'needle'; head -c 1800 /dev/zero | tr '\\0' c; printf '\\nlast\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("long");
    PageArea* area = window->editarea();
    const QString line =
        QString(4094, 'a') + "BOLD" + QString(4090, 'b') + "needle" + QString(1800, 'c');
    QCOMPARE(area->text(), "first\n" + line + "\nlast\n");
    QVERIFY(area->document()->blockCount() > 2);

    // Emphasis on the right letters, whatever block they are in.
    QString bold;
    for (const auto& run : area->emphasis())
        bold += area->text().mid(run.start, run.length);
    QCOMPARE(bold, QStringLiteral("BOLD"));

    // Find sees the one line; its match is coloured and selected across the border.
    RecordingDialogs dialogs;
    const QPointer<findwindow> finder = findwindow::instance();
    finder->Search()->setText("b{4090}needlec+$");
    finder->PushButton1()->click();
    QTRY_VERIFY(finder.isNull());
    QVERIFY(dialogs.messages.isEmpty());
    QClipboard* clipboard = QGuiApplication::clipboard();
    area->copy();
    QCOMPARE(clipboard->text(), QString(4090, 'b') + "needle" + QString(1800, 'c'));
}

// Short lines share the document's blocks, a few dozen to one, so a page of a million lines
// needs no million blocks; each line still reads, scrolls, selects and copies as a line.
void PageTextTest::linesShareBlocks()
{
    QTemporaryDir tools;
    // The page's own line separator (U+2028) in line 7 stays what it is.
    writeTool(
        tools.path(), "man",
        "for i in $(seq 1 400); do\n"
        "  if [ $i = 7 ]; then printf 'line 7 \\342\\200\\250 own\\n'; else echo \"line $i\"; fi\n"
        "done\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("short");
    PageArea* area = window->editarea();
    QString expected;
    for (int i = 1; i <= 400; ++i)
        expected +=
            i == 7 ? QStringLiteral("line 7 \u2028 own\n") : QStringLiteral("line %1\n").arg(i);
    QCOMPARE(area->text(), expected);
    // An edit is seen by the next reading of the text.
    QTextCursor edit(area->document());
    edit.insertText("x");
    QCOMPARE(area->text(), "x" + expected);
    edit.deletePreviousChar();
    QCOMPARE(area->text(), expected);
    QVERIFY2(area->document()->blockCount() < 40,
             qPrintable(QString::number(area->document()->blockCount())));

    // The scroll bar goes line by line to the last line, also after the width changed.
    const auto lastLineReached = [area] {
        QScrollBar* bar = area->verticalScrollBar();
        if (bar->maximum() < 400 - area->viewport()->height() / area->fontMetrics().height())
            return false;
        bar->setValue(bar->maximum());
        const QRect visible = area->viewport()->rect();
        const int bottom = area->cursorForPosition(visible.bottomLeft() - QPoint(0, 10)).position();
        // ... and no further: the screen ends with the page, not with blank lines.
        QTextCursor end(area->document());
        end.movePosition(QTextCursor::End);
        return area->text().mid(bottom).count('\n') <= 1 &&
               area->text().lastIndexOf("line 400") <= bottom &&
               area->cursorRect(end).bottom() >
                   visible.bottom() - 2 * area->fontMetrics().lineSpacing();
    };
    QVERIFY(lastLineReached());
    area->resize(area->width() - 120, area->height());
    QVERIFY(lastLineReached());

    // Three clicks select one line, with its line end; a drag then adds whole lines.
    area->verticalScrollBar()->setValue(0);
    const int line3 = int(area->text().indexOf("line 3"));
    QTextCursor at(area->document());
    at.setPosition(line3 + 2);
    const QPoint point = area->cursorRect(at).center();
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(area->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, point);
    area->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 3\n"));
    at.setPosition(int(area->text().indexOf("line 5")) + 1);
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(area->viewport(), Qt::LeftButton, {}, point);
    QMouseEvent drag(QEvent::MouseMove, area->cursorRect(at).center(),
                     area->viewport()->mapToGlobal(area->cursorRect(at).center()), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area->viewport(), &drag);
    QTest::mouseRelease(area->viewport(), Qt::LeftButton, {}, area->cursorRect(at).center());
    area->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 3\nline 4\nline 5\n"));
}

void PageTextTest::charactersTheDocumentReserves_data()
{
    QTest::addColumn<QString>("character");
    QTest::newRow("line separator") << QStringLiteral("\u2028");
    QTest::newRow("paragraph separator") << QStringLiteral("\u2029");
    QTest::newRow("U+FDD0") << QString(QChar(0xfdd0));
    QTest::newRow("U+FDD1") << QString(QChar(0xfdd1));
}

// Characters a text document holds as marks of its own stay the characters man wrote in the
// page's text: what is printed, copied and searched.
void PageTextTest::charactersTheDocumentReserves()
{
    QFETCH(QString, character);
    QByteArray octal; // its UTF-8 bytes as printf's escapes
    for (const char byte : character.toUtf8())
        octal += '\\' + QByteArray::number(uchar(byte), 8);
    QTemporaryDir tools;
    writeTool(tools.path(), "man", "echo first; printf 'before" + octal + "after\\n'; echo last\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    view("reserved");
    PageArea* area = window->editarea();
    QCOMPARE(area->text(), "first\nbefore" + character + "after\nlast\n");
    const int at = int(area->text().indexOf("before"));
    area->select({at + 3, 7});
    area->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), "ore" + character + "aft");
    QCOMPARE(area->lineAt(at)->text, "before" + character + "after");
}

// A piece that goes into a block already on the screen gets its emphasis there.
// A piece of a page that goes in on the screen is painted once, emphasis and all; one that goes
// in below it paints nothing. Scrolled to its end while it arrives, by the scroll bar or by
// Ctrl+End, the page ends at the bottom of the screen.
void PageTextTest::onlyTheScreenIsPainted()
{
    PageArea* area = window->editarea();
    // Paints, and the paints that they ask for in turn.
    const auto paintAll = [] {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    };
    area->beginPage();
    area->appendToPage(QStringLiteral("first\n"), {{0, 5, pages::text::Bold}});
    paintAll();
    QStringList events;
    PaintWatch paints(area->viewport(), &events);
    area->appendToPage(QStringLiteral("seen\n"), {{0, 4, pages::text::Bold}});
    paintAll();
    QCOMPARE(events.count("paint"), 1);

    QString lines;
    for (int i = 1; i <= 300; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    area->appendToPage(lines, {{0, 4, pages::text::Bold}});
    paintAll();
    events.clear();
    area->appendToPage(lines, {{0, 4, pages::text::Bold}});
    paintAll();
    QCOMPARE(events.count("paint"), 0);

    const auto endsAtTheBottom = [area] {
        QTextCursor end(area->document());
        end.movePosition(QTextCursor::End);
        const int lineSpacing = area->fontMetrics().lineSpacing();
        return area->cursorRect(end).bottom() > area->viewport()->height() - 2 * lineSpacing;
    };
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTRY_VERIFY(endsAtTheBottom());
    area->endPage(true);
    QCOMPARE(area->text(), "first\nseen\n" + lines + lines);

    area->beginPage();
    area->appendToPage(lines, {});
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(endsAtTheBottom());
    area->endPage(true);
}

void PageTextTest::emphasisOfALaterPiece()
{
    QTemporaryDir tools;
    const Gate gate(tools.filePath("gate"));
    writeTool(tools.path(), "man",
              "echo 'first line'; read _ < \"$(dirname \"$0\")/gate\"\n"
              "printf 'a B\\bBO\\bOL\\bLD\\bD z\\n'\n");
    ScopedEnvironment path("PATH", pathWithFirst(tools.path()));
    window->ManPageField()->setText("later");
    QTest::mouseClick(window->PushButton1(), Qt::LeftButton);
    PageArea* area = window->editarea();
    QTRY_VERIFY(area->text().contains("first line"));
    area->viewport()->grab(); // the first line is painted, and formatted
    QVERIFY(gate.open());
    QTRY_VERIFY(!window->viewing());
    QCOMPARE(area->text(), QStringLiteral("first line\na BOLD z\n"));

    const int at = int(area->text().indexOf("BOLD"));
    const auto bold = [](const QTextCharFormat& f) { return f.fontWeight() == QFont::Bold; };
    QCOMPARE(paintedPositions(area, bold), (QList<int>{at, at + 1, at + 2, at + 3}));
}

TARVELLE_TEST_MAIN(PageTextTest)
#include "tst_pagetext.moc"
