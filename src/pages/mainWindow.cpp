#include "mainWindow.h"

#include "PageZoom.h"
#include "commands/CommandLines.h"
#include "commands/CommandProblem.h"
#include "framework/AfterPaints.h"
#include "framework/Application.h"
#include "framework/Dialogs.h"
#include "framework/MenuBar.h"
#include "icoman.h"
#include "pages/contents/ContentsPanel.h"
#include "pages/contents/PageOutline.h"
#include "pages/navigation/InstalledPages.h"
#include "pages/navigation/PageAddress.h"
#include "pages/navigation/PageDrops.h"
#include "pages/navigation/PageLinks.h"
#include "pages/navigation/PageOffers.h"
#include "pages/text/PageNotice.h"
#include "pages/view/PageViewer.h"

#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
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

// Between "Man page:" and the controls beside it, whatever the font.
constexpr int labelGap = 6;

// A dark theme's window: the window's body, the label and the field follow the theme there.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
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
    return m_editarea;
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

    auto* area = m_editarea = addControl(QStringLiteral("editarea"), new PageArea);
    m_viewer = new view::PageViewer(area, this);
    connect(m_viewer, &view::PageViewer::pageShown, this, &mainWindow::pageShown);
    connect(m_viewer, &view::PageViewer::ended, this, &mainWindow::viewEnded);
    connect(m_viewer, &view::PageViewer::failed, this, [this](const commands::Result& result) {
        framework::Dialogs::current().message(
            this, framework::Dialogs::Kind::Warning,
            tr("The page cannot be shown: %1").arg(commands::commandProblem(result)));
    });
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
    if ((event->type() == QEvent::Resize || event->type() == QEvent::FontChange) &&
        watched == editarea())
        m_viewer->relayoutSoon(); // zooming or resizing settles first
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
    auto* installed = new navigation::InstalledPages(this);
    auto* links = new navigation::PageLinks(editarea(), installed);
    connect(links, &navigation::PageLinks::pageFollowed, this, &mainWindow::viewPage);
    auto* drops = new navigation::PageDrops(this, {ManPageField(), editarea()->viewport()});
    connect(drops, &navigation::PageDrops::dropped, this, &mainWindow::viewPage);
    new navigation::PageOffers(ManPageField(), installed);
    // The page's outline is made while the page arrives; it knows the words whose source it
    // reads when its entries are wanted.
    connect(editarea(), &PageArea::appended, this,
            [this](QTextDocument* page, int start, QStringView text,
                   const std::vector<text::EmphasisRun>& emphasis) {
                contents::PageOutline* outline = contents::PageOutline::of(page);
                if (start == 0)
                    outline->setSource(m_viewer->words());
                outline->take(start, text, emphasis);
            });
    connect(this, &mainWindow::pageShown, this,
            [this] { contents::PageOutline::of(editarea()->document())->complete(); });
    // A shown page's references are links only to installed pages. They are read once the page's
    // last piece is painted: starting apropos would hold that paint up.
    connect(this, &mainWindow::pageShown, installed, [installed] {
        framework::afterPendingPaints(installed, [installed] { installed->load(); });
    });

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
            if (m_viewer->shownWhole(words)) // and not a later page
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
    outline->whenSettled([this, page, outline, entry, words = m_viewer->words()] {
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
    stopView();
    preparePage(); // the page's font decides man's width
    if (ManPageField()->text() != words)
        ManPageField()->setText(words);
    m_viewer->start(words, manWords(words), scroll);
}

bool mainWindow::viewing() const
{
    return m_viewer->viewing();
}

void mainWindow::stopView()
{
    m_viewer->stop();
}

void mainWindow::stopViewAndTell()
{
    if (!viewing())
        return;
    const int lines = m_viewer->stop();
    text::PageNotice::of(editarea())->tell(tr("Stopped: %Ln line(s) shown", nullptr, lines));
}

void mainWindow::whenPageComplete(const std::function<void()>& work)
{
    m_viewer->whenComplete(work);
}

void mainWindow::relayout()
{
    m_viewer->relayout();
}

int mainWindow::manWidth() const
{
    return m_viewer->manWidth();
}

} // namespace pages
