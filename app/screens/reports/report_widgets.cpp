/*
 * Builds the widget pieces that the reports and expenses screens are put together from, and takes
 * them down again. Most builders return a widget without a parent, which the caller has to place
 * in a layout or otherwise own; addButton takes its parent at once because it floats outside any
 * layout. Larger pieces are made from smaller ones: retryView extends messageView, which uses
 * iconLabel, and the cards start from framedBox. Colours passed as ThemeColor or set through a
 * theme role are bound to the theme, while a plain QColor is used as given. Object names and
 * properties are set on the widgets so they can be found and styled from outside.
 */
#include "app/screens/reports/report_widgets.h"
#include "app/utils/count_text.h"

#include "app/screens/reports/report_icons.h"
#include "app/screens/reports/report_rules.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/floating_placement.h"
#include "app/widgets/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

// Takes a widget off the screen now and destroys it later. Deletion waits for the event loop, so a
// button's click handler may discard the view that holds the button and still return through live
// objects. The widget must not be null.
void ReportWidgets::discard(QWidget *widget)
{
    // Hidden before it loses its parent, because a widget without a parent is a window of its own.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void ReportWidgets::discardAll(QLayout *layout)
{
    // takeAt hands over the item, and the remaining ones move up, so index 0 is right on every
    // turn. Deleting an item does not delete its widget, which is why the widget is discarded
    // separately; a spacer has only its item to delete.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            discard(w);
        delete item;
    }
}

QWidget *ReportWidgets::appBar(QWidget *screen, const QString &title, const QString &backTip,
                               std::function<void()> onBack, const QList<QWidget *> &actions, const QMargins &margins)
{
    auto *appBar = new QWidget;
    appBar->setObjectName(QStringLiteral("appBar"));
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(margins);
    auto *back = iconButton(AppIcons::chevronLeft, backTip, QStringLiteral("backButton"));
    // With the screen as context, the connection ends when the screen is destroyed, so the
    // captured pointer is not used after that. An empty onBack means popping the navigator found
    // from the screen; if there is none, the click does nothing.
    QObject::connect(back, &QPushButton::clicked, screen, [screen, onBack = std::move(onBack)] {
        if (onBack)
            onBack();
        else if (Navigator *n = Navigator::of(screen))
            n->pop();
    });
    bar->addWidget(back);
    auto *label = new QLabel(title);
    label->setObjectName(QStringLiteral("appBarTitle"));
    // The title takes all spare width, which pushes the actions to the right edge.
    bar->addWidget(label, 1);
    for (QWidget *action : actions)
        bar->addWidget(action);
    return appBar;
}

QWidget *ReportWidgets::searchBox(const QString &caption, const QString &placeholder, QLineEdit *&field)
{
    auto *box = new QWidget;
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(16, 4, 16, 8);
    auto *label = new QLabel(caption);
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(label);
    col->addWidget(label);
    // Written to the caller's pointer, but owned by the box through its layout: the pointer is
    // valid only as long as the box lives.
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("searchField"));
    field->setPlaceholderText(placeholder);
    field->addAction(QIcon(AppIcons::pixmap(ReportIcons::search, 18, AppColors::getTextSecondaryColor())),
                     QLineEdit::LeadingPosition);
    col->addWidget(field);
    return box;
}

QWidget *ReportWidgets::loadingView()
{
    auto *loading = new QWidget;
    auto *col = new QVBoxLayout(loading);
    auto *ring = new BusyIndicator(loading, 36, 3);
    ring->setColor(AppColors::primary());
    // The alignment keeps the ring at its own size in the middle; without it the layout would give
    // it the whole cell.
    col->addWidget(ring, 0, Qt::AlignCenter);
    return loading;
}

QWidget *ReportWidgets::retryView(const QString &title, const QString &text, QObject *context, std::function<void()> onRetry)
{
    auto *error = messageView(AppIcons::error, AppColors::error(), title, text);
    auto *retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("retryButton"));
    // Nothing is called once the context object is gone, so onRetry may capture it.
    QObject::connect(retry, &QPushButton::clicked, context, std::move(onRetry));
    // messageView lays out stretch, icon, title, text, stretch: five items, so the button goes in
    // at index 4, below the text and above the closing stretch. This relies on that layout being a
    // QVBoxLayout that ends with a stretch; a change there has to be matched here.
    static_cast<QVBoxLayout *>(error->layout())->insertWidget(error->layout()->count() - 1, retry, 0, Qt::AlignHCenter);
    return error;
}

QPushButton *ReportWidgets::addButton(QWidget *parent, const QString &tip, const QString &objectName)
{
    auto *add = new QPushButton(parent);
    add->setObjectName(objectName);
    add->setProperty("fab", true);
    add->setToolTip(tip);
    add->setIcon(QIcon(AppIcons::pixmap(ReportIcons::add, 28, Qt::white)));
    add->setIconSize(QSize(28, 28));
    add->setFixedSize(56, 56);
    // Floats 16 px from the bottom-right corner of its screen, also after
    // the screen is resized.
    FloatingPlacement::pin(add, Qt::BottomRightCorner, 16, 16);
    return add;
}

QPushButton *ReportWidgets::iconButton(char16_t glyph, const QString &tip, const QString &objectName)
{
    auto *b = new QPushButton;
    b->setObjectName(objectName);
    b->setProperty("kind", QStringLiteral("text"));
    // A pixmap has its colour baked in, so the glyph must be drawn again when the theme changes.
    // This callback is the only place the icon is set, and it captures by value because it
    // outlives this call.
    followTheme(b, QStringLiteral("icon"), [=] { b->setIcon(QIcon(AppIcons::pixmap(glyph, 22, AppColors::getTextPrimaryColor()))); });
    b->setToolTip(tip);
    b->setFixedSize(40, 40);
    return b;
}

QFrame *ReportWidgets::framedBox(const QString &objectName)
{
    auto *f = new QFrame;
    f->setObjectName(objectName);
    f->setProperty("card", true);
    return f;
}

QLabel *ReportWidgets::iconLabel(char16_t icon, int size, const ThemeColor &color)
{
    auto *l = new QLabel;
    // The pixmap is drawn inside the callback so that each colour handed to it gives a fresh
    // drawing of the same glyph and size.
    applyThemeColor(l, QStringLiteral("pixmap"), color, [=](const QColor &c) { l->setPixmap(AppIcons::pixmap(icon, size, c)); });
    l->setFixedSize(size, size);
    return l;
}

QWidget *ReportWidgets::messageView(char16_t icon, const ThemeColor &iconColor, const QString &title, const QString &text)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 48, 24, 48);
    col->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which centres the message
    // vertically.
    col->addStretch(1);
    col->addWidget(iconLabel(icon, 64, iconColor), 0, Qt::AlignHCenter);
    auto *t = new QLabel(title);
    t->setObjectName(QStringLiteral("messageTitle"));
    t->setAlignment(Qt::AlignCenter);
    AppTextStyles::heading3().withThemeColor(ThemeTextRole::Primary).applyTo(t);
    col->addWidget(t);
    auto *body = new QLabel(text);
    body->setObjectName(QStringLiteral("messageText"));
    body->setAlignment(Qt::AlignCenter);
    // Wrapping lets a long error text grow downwards instead of forcing the screen wider.
    body->setWordWrap(true);
    AppTextStyles::body().withThemeColor(ThemeTextRole::Secondary).applyTo(body);
    col->addWidget(body);
    col->addStretch(1);
    return w;
}

QFrame *ReportWidgets::periodCard(const QString &caption, double total, int64_t count, const QColor &color)
{
    auto *card = framedBox(QStringLiteral("periodCard"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    auto *c = new QLabel(caption);
    c->setObjectName(QStringLiteral("periodCaption"));
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(c);
    auto *v = new QLabel(ReportRules::money(total));
    v->setObjectName(QStringLiteral("periodTotal"));
    AppTextStyles::heading4().withColor(color).applyTo(v);
    // The count picks between the two forms, so a single entry is not labelled with the plural.
    auto *n = new QLabel(CountText::of(count, QStringLiteral("expense"), QStringLiteral("expenses")));
    n->setObjectName(QStringLiteral("periodCount"));
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(n);
    col->addWidget(c);
    col->addWidget(v);
    col->addWidget(n);
    return card;
}

QFrame *ReportWidgets::figureCard(char16_t icon, const QColor &color, const QString &value, const QString &caption,
                                  const QString &objectName)
{
    auto *card = framedBox(objectName);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(6);
    auto *square = new QLabel;
    square->setFixedSize(36, 36);
    square->setAlignment(Qt::AlignCenter);
    // The square is a 12 % tint of the figure's own colour, so icon and background match. The css
    // is collected in one string because setStyleSheet replaces what was set before.
    QString css = QStringLiteral("background: %1; border-radius: 8px;").arg(cssColor(AppColors::withOpacity(color, 0.12)));
    // A glyph of 0, as in ReportIcons::rupee, selects the text sign instead of a pixmap.
    if (icon) {
        square->setPixmap(AppIcons::pixmap(icon, 20, color));
    } else {
        square->setText(QStringLiteral("₹"));
        // The sign takes the figure's colour (the text style's own colour
        // must not come after it).
        css += QLatin1Char(' ') + AppTextStyles::heading3().withWeight(700).withColor(color).css();
    }
    square->setStyleSheet(css);
    col->addWidget(square);
    auto *v = new QLabel;
    v->setObjectName(QStringLiteral("figureValue"));
    AppTextStyles::heading3().withWeight(700).withThemeColor(ThemeTextRole::Primary).applyTo(v);
    v->setText(value);
    v->setToolTip(value);
    v->setMinimumWidth(40);
    // Ignored makes the layout disregard the text's width, so a long amount cannot widen its card
    // and push the neighbours. The value may then be cut off, hence the tooltip with the full text
    // and the minimum of 40 px.
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(v);
    auto *c = new QLabel(caption);
    c->setObjectName(QStringLiteral("figureCaption"));
    AppTextStyles::caption().withThemeColor(ThemeTextRole::Secondary).applyTo(c);
    col->addWidget(c);
    return card;
}

}  // namespace quorvel
