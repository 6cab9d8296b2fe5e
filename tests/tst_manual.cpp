#include "TestSupport.h"

#include <QRegularExpression>

// The manual page as it is installed, read as man shows it: its sections in the order of
// man-pages(7), each once, each holding its own text.
class ManualTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void sectionsOnceInOrder();
    void sectionsHoldTheirOwnText();
    void helpShowsTheInstalledPage();

  private:
    struct Section {
        QString heading;
        QString body;
    };
    // The page as man shows it in a pipe: plain text at 80 columns.
    static QString shown(const QString& file);
    // Headings start at the margin; the header and footer lines are no sections.
    static QList<Section> sectionsOf(const QString& page);
    QString body(const QString& heading) const;

    QString m_page;
    QList<Section> m_sections;
};

QString ManualTest::shown(const QString& file)
{
    QProcess man;
    man.setStandardInputFile(QProcess::nullDevice());
    man.start("man", {"-l", file});
    if (!man.waitForFinished(-1) || man.exitStatus() != QProcess::NormalExit || man.exitCode() != 0)
        return {};
    return QString::fromUtf8(man.readAllStandardOutput());
}

QList<ManualTest::Section> ManualTest::sectionsOf(const QString& page)
{
    QStringList lines = page.split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QList<Section> sections;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.isEmpty() && !line.front().isSpace())
            sections.append({line, {}});
        else if (!sections.isEmpty())
            sections.last().body += line.simplified() + ' ';
    }
    return sections;
}

QString ManualTest::body(const QString& heading) const
{
    for (const Section& section : m_sections)
        if (section.heading == heading)
            return section.body;
    return {};
}

void ManualTest::initTestCase()
{
    qunsetenv("MAN_KEEP_FORMATTING");
    m_page = shown(TARVELLE_TEST_MANUAL);
    QVERIFY2(!m_page.isEmpty(), TARVELLE_TEST_MANUAL);
    m_sections = sectionsOf(m_page);
}

void ManualTest::sectionsOnceInOrder()
{
    QStringList headings;
    for (const Section& section : m_sections)
        headings.append(section.heading);
    QCOMPARE(headings, QStringList({"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS",
                                    "ENVIRONMENT", "FILES", "BUGS", "AUTHORS", "SEE ALSO"}));
    // The footer names the version built.
    QVERIFY(m_page.trimmed().split('\n').last().startsWith("Tarvelle " TARVELLE_TEST_VERSION " "));
}

void ManualTest::sectionsHoldTheirOwnText()
{
    // Every status the program ends with, and nothing of them elsewhere.
    const QString status = body("EXIT STATUS");
    for (const char* entry : {"0 The program was quit", "1 Its private temporary folder",
                              "2 The command line is wrong: an option it does not know"})
        QVERIFY2(status.contains(entry), qPrintable(status));
    const QRegularExpression statusText(R"(\b[0-9] when\b|exit status|--help|--version)");
    QVERIFY2(!body("AUTHORS").contains(statusText), qPrintable(body("AUTHORS")));
    QVERIFY2(body("AUTHORS").contains("MIT licence"), qPrintable(body("AUTHORS")));

    const QString files = body("FILES");
    for (const char* file : {"$XDG_CONFIG_HOME/tarvelle/tarvelle.ini",
                             "$XDG_CACHE_HOME/tarvelle/search-index.sqlite", "$TMPDIR/tarvelle-"})
        QVERIFY2(files.contains(file), qPrintable(files));
}

void ManualTest::helpShowsTheInstalledPage()
{
    // Help > Tarvelle manual shows the page built into the program: the same as the installed one.
    QTemporaryDir folder;
    const QString copy = folder.filePath("tarvelle.1");
    QFile::copy(":/tarvelle.1", copy);
    QCOMPARE(shown(copy), m_page);
}

TARVELLE_TEST_MAIN(ManualTest)
#include "tst_manual.moc"
