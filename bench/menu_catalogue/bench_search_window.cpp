// A search keystroke in the real menu screen against one in a bare text
// field, measured the same way in real windows on an X server (run it under
// a private Xvfb: QT_QPA_PLATFORM=xcb DISPLAY=:N).
//
// Two top-level windows of the same size: the menu screen over a catalogue of
// 5,000 products in 40 categories, and a window holding only a text field.
// Keystrokes go to the two in turn (the same keys: "m", "a", "s" and three
// backspaces, over and over), so both meet the same load. For each one the
// time runs from the key press until the window's repaint has been handed to
// the X server and the server has answered a round trip (so it has drawn
// it): wall time, and the CPU time of the program's threads.
//
//   bench_search_window [keystrokes per window, default 300] [--varied]
//
// By default the keys repeat one word ("mas", typed and deleted), so after
// the first round the program meets texts and cards it has seen before.
// With --varied each round types and deletes the beginning of another word
// of the catalogue (eight words in turn), so most cards on screen after a
// keystroke have not been drawn for a while: the figure for a cashier
// searching for one dish after another.
#include "app/providers/menu_provider.h"
#include "app/screens/pos/menu_screen.h"

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>
#include <xcb/xcb.h>

using namespace quorvel;

namespace {

// A top-level window that counts the repaints it has finished (a window's
// whole repaint and flush run inside its UpdateRequest).
class CountingWindow : public QWidget {
public:
    int repaints = 0;

protected:
    bool event(QEvent *e) override
    {
        const bool handled = QWidget::event(e);
        if (e->type() == QEvent::UpdateRequest)
            ++repaints;
        return handled;
    }
};

void fillMenu(MenuProvider &menu)
{
    for (int c = 0; c < 40; ++c)
        menu.addCategoryDirectly(Json{{"id", c + 1}, {"category_name", "Category " + std::to_string(c + 1)}, {"order", c}});
    static const char *words[] = {"Paneer", "Chicken", "Masala", "Butter", "Tandoori", "Veg", "Spicy", "Garlic"};
    for (int i = 0; i < 5000; ++i) {
        Product p;
        p.id = i + 1;
        p.productName = QStringLiteral("%1 %2 dish %3").arg(words[i % 8], words[(i / 8) % 8]).arg(i);
        p.description = QStringLiteral("Slow-cooked %1 with %2, served hot").arg(words[(i / 3) % 8], words[(i / 5) % 8]);
        p.foodType = i % 3 ? QStringLiteral("veg") : QStringLiteral("non_veg");
        p.isAvailable = i % 17 != 0;
        p.order = i;
        p.variants.push_back(Json{{"id", 100000 + i}, {"label", "Full"}, {"price", 50 + i % 400}, {"discount_price", nullptr}});
        p.categories.push_back(Json{{"id", i % 40 + 1}, {"category_name", "Category " + std::to_string(i % 40 + 1)}});
        menu.addProduct(p);
    }
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Waits until the X server has handled everything sent to it so far.
void roundTrip()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *c = x11->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Lets the window settle: no repaint pending.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    roundTrip();
}

struct Sample {
    double wallMs, cpuMs;
};

// One key to `field` in `window`; measured until its repaint is on screen.
bool keystroke(CountingWindow &window, QLineEdit *field, Qt::Key key, const QString &text, Sample &out)
{
    const int before = window.repaints;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = processCpuMs();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
    const QDeadlineTimer deadline(5000);
    while (window.repaints == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (window.repaints == before)
        return false;
    // Whatever the repaint posted (a second layout pass) belongs to it too.
    int seen = window.repaints;
    do {
        seen = window.repaints;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (window.repaints != seen);
    roundTrip();
    out = {static_cast<double>(wall.nsecsElapsed()) / 1e6, processCpuMs() - cpu0};
    return true;
}

struct Summary {
    double medianWall, p90Wall, medianCpu;
};

Summary summarize(std::vector<Sample> samples)
{
    std::vector<double> wall, cpu;
    for (const Sample &s : samples) {
        wall.push_back(s.wallMs);
        cpu.push_back(s.cpuMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall[wall.size() * 9 / 10], cpu[cpu.size() / 2]};
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "Run on an X server: QT_QPA_PLATFORM=xcb DISPLAY=... (a private Xvfb)\n");
        return 2;
    }
    int count = 300;
    bool varied = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--varied")
            varied = true;
        else
            count = std::max(10, atoi(argv[i]));
    }
    // A blinking cursor would repaint the fields on its own.
    QApplication::setCursorFlashTime(0);

    MenuProvider menu;
    fillMenu(menu);

    CountingWindow menuWindow;
    menuWindow.setWindowTitle(QStringLiteral("menu"));
    auto *menuLayout = new QVBoxLayout(&menuWindow);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    auto *screen = new MenuScreen(MenuScreen::Deps{&menu, nullptr, nullptr, nullptr}, std::nullopt, std::nullopt);
    menuLayout->addWidget(screen);
    menuWindow.resize(1300, 800);
    menuWindow.show();
    auto *search = screen->findChild<QLineEdit *>(QStringLiteral("menuSearchField"));
    if (!search) {
        std::fprintf(stderr, "The menu screen has no search field\n");
        return 1;
    }

    CountingWindow bareWindow;
    bareWindow.setWindowTitle(QStringLiteral("bare"));
    auto *bareLayout = new QVBoxLayout(&bareWindow);
    auto *bare = new QLineEdit;
    bare->setMinimumHeight(40);
    bareLayout->addWidget(bare);
    bareLayout->addStretch(1);
    bareWindow.resize(1300, 800);
    bareWindow.show();
    settle();

    // Each round: three letters typed, then three backspaces.
    const char *const words[] = {"mas", "pan", "chi", "gar", "tan", "but", "veg", "spi"};
    const int rounds = varied ? 8 : 1;
    std::vector<std::pair<Qt::Key, QString>> keys;
    for (int r = 0; r < rounds; ++r) {
        for (int c = 0; c < 3; ++c) {
            const char letter = words[r][c];
            keys.emplace_back(Qt::Key(Qt::Key_A + (letter - 'a')), QString(QChar(letter)));
        }
        for (int c = 0; c < 3; ++c)
            keys.emplace_back(Qt::Key_Backspace, QString());
    }
    std::vector<Sample> menuSamples, bareSamples;
    // One warm-up round, then the measured ones.
    for (int i = 0; i < count + 6; ++i) {
        const auto &[key, text] = keys[size_t(i) % keys.size()];
        Sample m{}, b{};
        if (!keystroke(menuWindow, search, key, text, m) || !keystroke(bareWindow, bare, key, text, b)) {
            std::fprintf(stderr, "A keystroke was not repainted within 5 s\n");
            return 1;
        }
        if (i >= 6) {
            menuSamples.push_back(m);
            bareSamples.push_back(b);
        }
    }
    const Summary m = summarize(menuSamples), b = summarize(bareSamples);
    std::printf("keystrokes per window: %d (%s), window 1300x800, %lld products\n", count,
                varied ? "eight words in turn" : "one word", static_cast<long long>(menu.products().size()));
    std::printf("menu search field: median %.2f ms (90th %.2f ms), CPU median %.2f ms\n", m.medianWall, m.p90Wall, m.medianCpu);
    std::printf("bare text field:   median %.2f ms (90th %.2f ms), CPU median %.2f ms\n", b.medianWall, b.p90Wall, b.medianCpu);
    std::printf("difference of medians: %.2f ms wall, %.2f ms CPU (goal: at most 5 ms)\n", m.medianWall - b.medianWall,
                m.medianCpu - b.medianCpu);
    return 0;
}
