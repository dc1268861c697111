// The second baseline: a plain window of the same size that draws about as much text as the
// application's first screen, in the same fonts (Inter in its weights and sizes, the colour
// emoji of the storefront flag): a menu bar, sidebar labels, a title, a button row and three
// cards. What the application takes beyond it is its own work, not the cost of drawing text.
#include "FirstPaint.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a window out of Inter labels and buttons in nested layouts, shows it, and runs the event
// loop until FirstPaint ends it after the first frame. main() puts the widgets together from the
// outside in, and this helper supplies the sidebar, page and card texts at the requested size and
// weight. Labels come back without a parent and are owned by a widget only once the layout holding
// them belongs to one. The tree must be complete before show(), or the measured frame would lack
// text.
QLabel *label(const QString &text, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(pixels);
    font.setWeight(weight);
    auto *made = new QLabel(text);
    made->setFont(font);
    made->setWordWrap(true);
    return made;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvane"));
    window.resize(1280, 820);
    // The menus have no actions, so only their three titles add text to the frame.
    for (const char *menu : {"Orvane", "File", "Go"})
        window.menuBar()->addMenu(QString::fromLatin1(menu));

    auto *central = new QWidget;
    auto *columns = new QHBoxLayout(central);
    // This layout has no parent yet, so the widgets added to it stay unparented until
    // columns->addLayout() hands them to `central`.
    auto *sidebar = new QVBoxLayout;
    sidebar->addWidget(new QPushButton(QStringLiteral("Add an App\u2026")));
    const std::pair<const char *, std::vector<const char *>> sections[] = {
        {"Workspace", {"Overview", "Chat", "Scheduled Tasks"}},
        {"Intelligence", {"App Research", "Keywords & ASO", "Competitors", "Reviews", "Opportunities"}},
        {"Business", {"Analytics", "Apple Ads"}},
        {"Setup", {"Integrations", "Settings"}},
    };
    // The four sections give 4 headings and 12 items, so 16 labels in two font sizes.
    for (const auto &[title, items] : sections) {
        sidebar->addWidget(label(QString::fromUtf8(title), 11, QFont::Medium));
        for (const char *item : items)
            sidebar->addWidget(label(QString::fromUtf8(item), 13));
    }
    // The stretch takes the spare height, which packs the items at the top and leaves the status
    // label at the bottom.
    sidebar->addStretch(1);
    sidebar->addWidget(label(QStringLiteral("Not synced yet"), 11));
    columns->addLayout(sidebar);

    auto *page = new QVBoxLayout;
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The flag is two code points that an emoji font draws as one glyph, so a fallback beside
    // Inter takes part in the frame.
    for (const QString &text : {QStringLiteral("\U0001F1FA\U0001F1F8 United States"), QStringLiteral("Sync"),
                                QStringLiteral("Support")}) {
        auto *button = new QPushButton(text);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(12);
        font.setWeight(QFont::Medium);
        button->setFont(font);
        buttons->addWidget(button);
    }
    page->addLayout(buttons);
    page->addWidget(label(QStringLiteral("What do you want to do?"), 24, QFont::DemiBold));
    page->addWidget(label(QStringLiteral("Pick a starting point and explore app research, keywords, competitors and "
                                         "market trends."), 14));
    auto *cards = new QHBoxLayout;
    const std::pair<const char *, const char *> texts[] = {
        {"I have an existing app", "Add your app. We suggest competitors and keywords to track, then show what to "
                                   "change to rank higher."},
        {"I'm looking for my next app idea", "Explore niches, check demand and competition, and read what users "
                                             "complain about."},
        {"I just want to research", "Search apps, browse charts, study developers and compare countries."},
    };
    for (const auto &[title, text] : texts) {
        auto *card = new QFrame;
        card->setFrameShape(QFrame::StyledPanel);
        auto *inside = new QVBoxLayout(card);
        inside->addWidget(label(QString::fromUtf8(title), 14, QFont::DemiBold));
        inside->addWidget(label(QString::fromUtf8(text), 12));
        cards->addWidget(card);
    }
    page->addLayout(cards);
    page->addStretch(1);
    // Only the page has a stretch factor, so it gets the width the sidebar does not need.
    columns->addLayout(page, 1);
    window.setCentralWidget(central);
    window.show();
    // The filter has to be in place before the event loop delivers the paint events; the window
    // owns it as a child.
    new FirstPaint(window);
    return QApplication::exec();
}
