// The menu's catalogue with 5,000 products in 40 categories, offscreen:
// "SearchKeystroke" is one keystroke in the search field (the provider's
// filter, the sections rebuilt, laid out and the visible rows painted), with
// "BareFieldKeystroke", a key typed into a bare text field, as its floor;
// "FirstPaint" builds the catalogue view on the loaded products and paints
// it once. Goals: a keystroke within one 16 ms frame, the first paint under
// 150 ms.
#include "app/providers/menu_provider.h"
#include "app/screens/pos/menu_content_area.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

MenuProvider &loadedMenu()
{
    static MenuProvider *menu = [] {
        auto *m = new MenuProvider;
        for (int c = 0; c < 40; ++c)
            m->addCategoryDirectly(Json{{"id", c + 1}, {"category_name", "Category " + std::to_string(c + 1)}, {"order", c}});
        static const char *words[] = {"Paneer", "Chicken", "Masala", "Butter", "Tandoori", "Veg", "Spicy", "Garlic"};
        for (int i = 0; i < 5000; ++i) {
            Product p;
            p.id = i + 1;
            p.productName = QStringLiteral("%1 %2 dish %3").arg(words[i % 8], words[(i / 8) % 8]).arg(i);
            p.foodType = QStringLiteral("veg");
            p.isAvailable = i % 17 != 0;
            p.order = i;
            p.variants.push_back(Json{{"id", 100000 + i}, {"label", "Full"}, {"price", 50 + i % 400}, {"discount_price", nullptr}});
            p.categories.push_back(Json{{"id", i % 40 + 1}, {"category_name", "Category " + std::to_string(i % 40 + 1)}});
            m->addProduct(p);
        }
        return m;
    }();
    return *menu;
}

void paintOnce(MenuContentArea &area, QImage &target)
{
    QPainter p(&target);
    area.viewport()->render(&p);
}

MenuContentArea::Callbacks callbacks()
{
    MenuContentArea::Callbacks cb;
    cb.quantityOf = [](int64_t) { return 0; };
    return cb;
}

void SearchKeystroke(benchmark::State &state)
{
    MenuProvider &menu = loadedMenu();
    MenuContentArea area(menu, callbacks());
    area.resize(1300, 800);
    QImage target(1300, 800, QImage::Format_ARGB32_Premultiplied);
    const QString texts[] = {QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("mas"), QStringLiteral("ma")};
    int i = 0;
    for (auto _ : state) {
        menu.setSearchQuery(texts[i++ % 4]);
        area.ensureLaidOut();
        paintOnce(area, target);
    }
    menu.setSearchQuery(QString());
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond);

// The floor of SearchKeystroke: a bare text field of the same window size,
// a keystroke typed into it and the window painted the same way.
void BareFieldKeystroke(benchmark::State &state)
{
    QWidget window;
    window.resize(1300, 800);
    auto *field = new QLineEdit(&window);
    field->setGeometry(10, 10, 400, 32);
    window.show();
    QImage target(1300, 800, QImage::Format_ARGB32_Premultiplied);
    const Qt::Key keys[] = {Qt::Key_M, Qt::Key_A, Qt::Key_S, Qt::Key_Backspace};
    const QString texts[] = {QStringLiteral("m"), QStringLiteral("a"), QStringLiteral("s"), QString()};
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % 4;
        QKeyEvent press(QEvent::KeyPress, keys[k], Qt::NoModifier, texts[k]);
        QCoreApplication::sendEvent(field, &press);
        QPainter p(&target);
        window.render(&p);
    }
}
BENCHMARK(BareFieldKeystroke)->Unit(benchmark::kMillisecond);

void FirstPaint(benchmark::State &state)
{
    MenuProvider &menu = loadedMenu();
    QImage target(1300, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        MenuContentArea area(menu, callbacks());
        area.resize(1300, 800);
        area.ensureLaidOut();
        paintOnce(area, target);
    }
}
BENCHMARK(FirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
