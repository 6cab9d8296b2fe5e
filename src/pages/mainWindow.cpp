#include "mainWindow.h"

#include "CommandProblem.h"
#include "PageZoom.h"
#include "commands/CommandLines.h"
#include "contents/ContentsPanel.h"
#include "contents/PageOutline.h"
#include "framework/AfterPaints.h"
#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "framework/MenuBar.h"
#include "icoman.h"
#include "navigation/PageAddress.h"
#include "navigation/PageDrops.h"
#include "navigation/PageIndex.h"
#include "navigation/PageLinks.h"
#include "navigation/PageOffers.h"
#include "text/PageNotice.h"
#include "view/PageLoader.h"

#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <limits>

namespace pages
{

using text::PageArea;

namespace
{

constexpr QSize contentSize(800, 600);
// The text area keeps this distance to the left, right and bottom edges of the window.
constexpr int margin = 20;
constexpr int editareaTop = 90;

const QColor pageBackground(0x0e, 0x33, 0xe7);
// Stands out on the page's blue and on white text alike, whatever the theme's own highlight.
const QColor pageHighlight(0xff, 0xd5, 0x4f);

// The man page's columns need at least this many; fewer and man is asked to lay it out narrower,
// but never narrower than the least width.
constexpr int manColumns = 80;
constexpr int leastColumns = 40;
constexpr int relayoutAfterMs = 300;
// A page on the screen sooner than this needs no notice that it is coming.
constexpr int openingNoticeAfterMs = 150;
// Between "Man page:" and the controls beside it, whatever the font.
constexpr int labelGap = 6;

// A dark theme's window: the window's body, the label and the field follow the theme there.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// "3 printf" is printf(3); other words are shown as they are.
QString caption(const QString& words)
{
    static const QRegularExpression section(QStringLiteral("^[1-9n][A-Za-z0-9]*$"));
    const QStringList parts = commands::pageWords(words);
    if (parts.size() == 2 && section.match(parts[0]).hasMatch())
        return parts[1] + QLatin1Char('(') + parts[0] + QLatin1Char(')');
    return parts.join(QLatin1Char(' '));
}

void setColours(QWidget* widget, const QColor& text, const QColor& background)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Highlight,
                     text == Qt::white ? pageHighlight : QColor(0x0e, 0x33, 0xe7));
    palette.setColor(QPalette::HighlightedText, text == Qt::white ? Qt::black : Qt::white);
    widget->setPalette(palette);
}

} // namespace

mainWindow* mainWindow::instance()
{
    return framework::implicitInstance<mainWindow>();
}

QLineEdit* mainWindow::ManPageField() const
{
    return control<QLineEdit>(QStringLiteral("ManPageField"));
}

QLabel* mainWindow::Label1(int index) const
{
    return control<QLabel>(QStringLiteral("Label1"), index);
}

PageArea* mainWindow::editarea() const
{
    return control<PageArea>(QStringLiteral("editarea"));
}

QPushButton* mainWindow::PushButton1() const
{
    return control<QPushButton>(QStringLiteral("PushButton1"));
}

QLabel* mainWindow::Canvas1() const
{
    return control<QLabel>(QStringLiteral("Canvas1"));
}

void mainWindow::Layout()
{
    setMenuBar(framework::Application::instance()->menuBar());
    setWindowTitle(tr("Tarvelle"));
    setFixedContentSize(contentSize);
    content()->setAutoFillBackground(true);
    if (!isDark(content()->palette())) {
        QPalette palette = content()->palette();
        palette.setColor(QPalette::Window, Qt::white);
        content()->setPalette(palette);
    }
    content()->installEventFilter(this);
}

void mainWindow::CreateControls()
{
    CreateControls0();
    addNavigation();
    addWindowMenus();
    // Zooming or resizing settles before the page is laid out again.
    m_relayoutSoon = new QTimer(this);
    m_relayoutSoon->setSingleShot(true);
    m_relayoutSoon->setInterval(relayoutAfterMs);
    connect(m_relayoutSoon, &QTimer::timeout, this, &mainWindow::relayout);
    editarea()->installEventFilter(this);
    // A window that starts minimised is not painted: it gets its icon a moment later all the same.
    QTimer::singleShot(1000, this, &mainWindow::completeUnlessClosed);
}

void mainWindow::CreateControls0()
{
    const bool dark = isDark(content()->palette());
    auto* field = addControl(QStringLiteral("ManPageField"), new QLineEdit);
    field->setGeometry(223, 38, 200, 32);
    if (dark)
        setColours(field, field->palette().color(QPalette::Text),
                   field->palette().color(QPalette::Base));
    else
        setColours(field, Qt::black, Qt::white);
    field->setMaxLength(std::numeric_limits<int>::max());
    connect(field, &QLineEdit::returnPressed, this, &mainWindow::PushButton1_Action);

    field->setAccessibleName(tr("Manual page name"));
    field->setAccessibleDescription(
        tr("A page name, with its section first if wanted: ls, 3 printf; installed pages are "
           "offered below as you type, and Down chooses one"));

    // Alt+M goes to the field.
    auto* label = addControl(QStringLiteral("Label1"), 0, new QLabel(tr("&Man page:")));
    label->setGeometry(141, 39, 100, 20);
    label->setBuddy(field);
    if (!dark) {
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(labelPalette);
    }
    // The label overlaps the field's left end; clicks there belong to the field.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* area = addControl(QStringLiteral("editarea"), new PageArea);
    area->setGeometry(margin, editareaTop, 760, 490);
    setColours(area, Qt::white, pageBackground);
    area->setAccessibleName(tr("Manual page text"));
    area->setAccessibleDescription(tr("The page as man writes it; it can be edited"));
    // A keyboard user sees where Tab went.
    area->setStyleSheet(QStringLiteral("PageArea { border: 2px solid #a0a0a0; }"
                                       "PageArea:focus { border: 2px solid #ffb000; }"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setTabChangesFocus(true);
    area->setPlaceholderText(
        tr("Type a page name above and press Return, or choose Go > All pages (Ctrl+Shift+A)."));
    QPalette hint = area->palette();
    hint.setColor(QPalette::PlaceholderText, QColor(0xd8, 0xe0, 0xff));
    area->setPalette(hint);

    auto* view = addControl(QStringLiteral("PushButton1"), new QPushButton(tr("View")));
    view->setGeometry(435, 38, 100, 32);
    view->setAutoDefault(false);
    view->setAccessibleDescription(tr("Shows the named manual page"));
    connect(view, &QPushButton::clicked, this, &mainWindow::PushButton1_Action);

    auto* canvas = addControl(QStringLiteral("Canvas1"), new QLabel);
    canvas->setPixmap(icoman());
    canvas->setGeometry(20, 20, 64, 64);
    canvas->setAccessibleName(QStringLiteral("Tarvelle"));

    setTabOrder(field, view);
    setTabOrder(view, area);
    placeLabel();
}

// The label keeps its place unless its text, in a large font, would reach the field: then it
// ends just before the field, and where it would reach the picture, the field and the button
// move right.
void mainWindow::placeLabel()
{
    QLabel* label = Label1(0);
    QLineEdit* field = ManPageField();
    QPushButton* view = PushButton1();
    const QFontMetrics metrics = label->fontMetrics();
    const int textWidth = metrics.horizontalAdvance(label->text().remove(QLatin1Char('&')));
    const int height = std::max(20, metrics.height());
    const int least = Canvas1()->geometry().right() + 1 + labelGap;
    int left = std::min(141, 223 - labelGap - textWidth);
    const int shift = std::max(0, least - left);
    left += shift;
    label->setGeometry(left, 39 + std::min(0, 20 - height) / 2, std::max(100, textWidth), height);
    field->move(223 + shift, 38);
    view->move(435 + shift, 38);
}

void mainWindow::AddMenuHandlers()
{
    menuHandlers().add(QStringLiteral("FileSavePdf"), [this] { return FileSavePdf_Action(); });
    menuHandlers().add(QStringLiteral("FilePrint"), [this] { return FilePrint_Action(); });
    menuHandlers().add(QStringLiteral("FindFind"), [this] { return FindFind_Action(); });
}

bool mainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            button == Qt::BackButton ? goBack() : goForward();
            return true;
        }
    }
    if (watched == content() && event->type() == QEvent::Resize)
        followWindowSize();
    if (event->type() == QEvent::FontChange && watched == Label1(0))
        placeLabel();
    // "/" in the page, as in less, finds text.
    if (event->type() == QEvent::KeyPress && watched == editarea()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QLatin1String("/") &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            FindFind_Action();
            return true;
        }
    }
    if (watched == editarea() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        m_relayoutSoon->start();
    if (watched == content() && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Queued, so it comes after this paint has reached the screen; a window closed
        // meanwhile is left alone.
        QTimer::singleShot(0, this, &mainWindow::completeUnlessClosed);
    }
    return framework::Window::eventFilter(watched, event);
}

void mainWindow::preparePage()
{
    if (m_prepared)
        return;
    m_prepared = true;
    PageArea* area = editarea();
    area->setFont(PageArea::fixedPitch(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    new PageZoom(area);
}

void mainWindow::completeAfterFirstPaint()
{
    preparePage();
    if (m_completed)
        return;
    m_completed = true;
    setWindowIcons();
}

void mainWindow::completeUnlessClosed()
{
    // A closed window waits only for its deletion.
    if (isVisible())
        completeAfterFirstPaint();
}

void mainWindow::followWindowSize()
{
    const QSize size = content()->size();
    editarea()->setGeometry(margin, editareaTop, size.width() - 2 * margin,
                            size.height() - editareaTop - margin);
}

// Ways to a page besides typing its name: the page's references, the history, drops, and names
// offered while typing.
void mainWindow::addNavigation()
{
    auto* index = new navigation::PageIndex(this);
    auto* links = new navigation::PageLinks(editarea(), index);
    connect(links, &navigation::PageLinks::pageFollowed, this, &mainWindow::viewPage);
    auto* drops = new navigation::PageDrops(this, {ManPageField(), editarea()->viewport()});
    connect(drops, &navigation::PageDrops::dropped, this, &mainWindow::viewPage);
    new navigation::PageOffers(ManPageField(), index);
    // The page's outline is made while the page arrives; it knows the words whose source it
    // reads when its entries are wanted.
    connect(editarea(), &PageArea::appended, this,
            [this](QTextDocument* page, int start, QStringView text,
                   const std::vector<text::EmphasisRun>& emphasis) {
                contents::PageOutline* outline = contents::PageOutline::of(page);
                if (start == 0)
                    outline->setSource(m_shownWords);
                outline->take(start, text, emphasis);
            });
    connect(this, &mainWindow::pageShown, this,
            [this] { contents::PageOutline::of(editarea()->document())->complete(); });
    // A shown page's references are links only to installed pages. The index is read once the
    // page's last piece is painted: starting apropos would hold that paint up.
    connect(this, &mainWindow::pageShown, index,
            [index] { framework::afterPendingPaints(index, [index] { index->load(); }); });

    // The mouse's side buttons reach whichever control is under the pointer.
    qApp->installEventFilter(this);
}

void mainWindow::PushButton1_Action()
{
    openPage(ManPageField()->text());
}

void mainWindow::viewPage(const QString& typed)
{
    if (openPage(typed))
        focusPage();
}

void mainWindow::focusPage()
{
    // The contents over the page follow it: the reader typing there stays there.
    for (QWidget* focused = QApplication::focusWidget(); focused; focused = focused->parentWidget())
        if (qobject_cast<contents::ContentsPanel*>(focused))
            return;
    editarea()->setFocus(Qt::OtherFocusReason);
}

void mainWindow::goToField()
{
    ManPageField()->setFocus(Qt::ShortcutFocusReason);
    ManPageField()->selectAll();
}

bool mainWindow::openPage(const QString& typed)
{
    const navigation::Place place = navigation::placeIn(typed);
    const std::optional<QString> words =
        place.address.trimmed() == ownManual() && !m_manualFile.isEmpty()
            ? ownManual()
            : navigation::viewWords(place.address);
    if (!words) {
        framework::Dialogs::current().message(
            this, framework::Dialogs::Kind::Warning,
            navigation::unviewable(commands::pageWords(place.address)));
        return false;
    }
    m_history.add(*words, scroll());
    startView(*words, std::nullopt);
    if (!place.entry.isEmpty())
        whenPageComplete([this, words = *words, entry = place.entry] {
            if (m_shownWidth && m_shownWords == words) // shown whole, and not a later page
                goToEntry(entry);
        });
    return true;
}

QString mainWindow::manWords(const QString& words) const
{
    return words == ownManual() && !m_manualFile.isEmpty() ? m_manualFile : words;
}

void mainWindow::goToEntry(const QString& entry)
{
    QPointer<QTextDocument> page = editarea()->document();
    contents::PageOutline* outline = contents::PageOutline::of(page);
    outline->readSource();
    outline->whenSettled([this, page, outline, entry, words = m_shownWords] {
        if (editarea()->document() != page)
            return; // another page is shown by now
        if (const auto found = outline->named(entry)) {
            editarea()->showAtTop(outline->entries()[*found].position);
            editarea()->setFocus(Qt::OtherFocusReason);
            return;
        }
        constexpr qsizetype longestShown = 60;
        const QString shown =
            entry.size() > longestShown ? entry.left(longestShown - 1) + QChar(0x2026) : entry;
        text::PageNotice::of(editarea())
            ->hold(tr("%1 defines no %2")
                       .arg(navigation::pageTitle(words, outline->headerName()), shown));
    });
}

void mainWindow::goBack()
{
    if (const auto step = m_history.back(scroll())) {
        startView(step->words, step->scroll);
        focusPage();
    }
}

void mainWindow::goForward()
{
    if (const auto step = m_history.forward(scroll())) {
        startView(step->words, step->scroll);
        focusPage();
    }
}

int mainWindow::scroll() const
{
    return editarea()->verticalScrollBar()->value();
}

void mainWindow::startView(const QString& words, std::optional<int> scroll)
{
    stopView();        // one View at a time: the newer one wins
    delete m_relayout; // the page it lays out again is going
    preparePage();     // the page's font decides man's width
    if (ManPageField()->text() != words)
        ManPageField()->setText(words);
    m_scrollToRestore = scroll;
    m_shownWords = words;
    m_shownWidth.reset();
    m_viewWidth = manWidth();
    auto* loader =
        new view::PageLoader(editarea(), commands::pageCommand(manWords(words), m_viewWidth), this);
    m_view = loader;
    m_stopView->setEnabled(true);
    editarea()->setArriving(true);
    connect(loader, &view::PageLoader::finished, this, &mainWindow::viewFinished);

    // The earlier page stays until the new one's first text: meanwhile a notice tells what comes.
    auto* opening = new QTimer(loader);
    opening->setSingleShot(true);
    connect(opening, &QTimer::timeout, this, [this, words] {
        text::PageNotice::of(editarea())
            ->showUntilEnded(tr("Opening %1\u2026").arg(caption(words)));
    });
    connect(editarea(), &PageArea::appended, opening, [this, opening] {
        opening->stop();
        opening->deleteLater();
        endOpening();
    });
    opening->start(openingNoticeAfterMs);
}

void mainWindow::endOpening()
{
    if (auto* notice =
            editarea()->findChild<text::PageNotice*>(QString(), Qt::FindDirectChildrenOnly))
        notice->end();
}

void mainWindow::stopView()
{
    if (m_view.isNull())
        return;
    delete m_view;
    m_stopView->setEnabled(false);
    editarea()->setArriving(false);
    endOpening();
    emit viewEnded();
}

void mainWindow::stopViewAndTell()
{
    if (m_view.isNull())
        return;
    const int lines = m_view->linesShown();
    stopView();
    text::PageNotice::of(editarea())
        ->tell(lines == 1 ? tr("Stopped: 1 line shown")
                          : tr("Stopped: %1 lines shown").arg(QLocale().toString(lines)));
}

void mainWindow::viewFinished(const commands::Result& result)
{
    m_view->deleteLater();
    m_view.clear();
    m_stopView->setEnabled(false);
    editarea()->setArriving(false);
    endOpening();
    // A page man does not know is no failure here: its complaint is shown as the page.
    using Ending = commands::Result::Ending;
    if (result.ending == Ending::NotStarted || result.ending == Ending::Crashed) {
        emit viewEnded();
        framework::Dialogs::current().message(
            this, framework::Dialogs::Kind::Warning,
            tr("The page cannot be shown: %1").arg(commandProblem(result)));
        return;
    }
    if (m_scrollToRestore)
        editarea()->verticalScrollBar()->setValue(*m_scrollToRestore);
    if (result.ending == Ending::Finished)
        m_shownWidth = m_viewWidth;
    emit pageShown();
    emit viewEnded();
}

void mainWindow::whenPageComplete(const std::function<void()>& work)
{
    if (!viewing()) {
        work();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &mainWindow::viewEnded, this, [once, work] {
        disconnect(*once);
        work();
    });
}

// After a zoom or a change of the window's size, a page shown whole is laid out again by man at
// the columns that fit now, behind the page shown, and takes its place once whole. A page the
// user edited stays as it is.
void mainWindow::relayout()
{
    if (viewing() || m_relayout || !m_shownWidth || editarea()->isEdited())
        return;
    const int width = manWidth();
    if (width == *m_shownWidth)
        return;
    auto* loader =
        new view::PageLoader(editarea(), commands::pageCommand(manWords(m_shownWords), width), this,
                             PageArea::Placement::Behind);
    m_relayout = loader;
    connect(loader, &view::PageLoader::finished, this,
            [this, loader, width](const commands::Result& result) {
                loader->deleteLater();
                if (result.ending != commands::Result::Ending::Finished)
                    return; // the page shown stays; a later change tries again
                contents::PageOutline::of(editarea()->document())->complete();
                m_shownWidth = width;
                m_relayoutSoon->start(); // the columns may have changed meanwhile
            });
}

int mainWindow::manWidth() const
{
    if (!qEnvironmentVariableIsEmpty("MANWIDTH") || !qEnvironmentVariableIsEmpty("COLUMNS"))
        return 0;
    const PageArea* area = editarea();
    const qreal width = area->viewport()->width() - 2 * area->document()->documentMargin();
    const int columns =
        int(width / QFontMetricsF(area->font()).horizontalAdvance(QLatin1Char('M')));
    return columns >= manColumns ? 0 : std::max(columns, leastColumns);
}

} // namespace pages
