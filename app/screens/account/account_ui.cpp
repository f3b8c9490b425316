/*
 * Builds the widgets and text forms that the account screens share, and sends their messages to a
 * snack bar host. The builders parent what they create to the given widget and return it for the
 * caller to place and connect. Colours set through the theme helpers are passed as callbacks, so
 * they can be worked out again when the theme changes, while colours passed as plain QColor values
 * stay fixed. Record readers turn absent or null values into fallbacks, and the message functions
 * differ only in the background they pass to showBar().
 */
#include "app/screens/account/account_ui.h"

#include "app/models/json_read.h"
#include "app/root_view.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_theme.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/navigator.h"
#include "app/widgets/shimmer.h"
#include "app/widgets/snack_bar.h"
#include "app/widgets/snack_bar_host.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel::account_ui {

PageBar pageBar(QWidget *parent, const QString &title, std::function<void()> onBack)
{
    PageBar result;
    result.bar = new QFrame(parent);
    result.bar->setObjectName(QStringLiteral("accountPageBar"));
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // also draw the border under the title.
    setThemedStyleSheet(result.bar, [=] { return QStringLiteral("QFrame#accountPageBar { background: %1; border-bottom: 1px solid %2; }")
                                  .arg(cssColor(AppColors::getSurfaceColor()),
                                       cssColor(AppColors::getGlassBorderColor())); });
    auto *row = new QHBoxLayout(result.bar);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(8);
    if (onBack) {
        result.back = iconButton(result.bar, AppIcons::chevronLeft, ThemeTextRole::Primary,
                                 QStringLiteral("Back"), 28);
        result.back->setObjectName(QStringLiteral("backButton"));
        // The bar is the context object, so the connection ends with it. The handler is copied
        // into the lambda and must stay valid as long as the bar can be clicked.
        QObject::connect(result.back, &QPushButton::clicked, result.bar, [onBack] { onBack(); });
        row->addWidget(result.back);
    } else {
        // Keeps the title off the edge when there is no arrow; `back` then stays null, so callers
        // must check it before use.
        row->addSpacing(8);
    }
    result.title = textLabel(result.bar, title, 20, ThemeTextRole::Primary, true);
    result.title->setObjectName(QStringLiteral("pageTitle"));
    // The stretch gives the title all the spare width, which pushes the actions to the right end.
    row->addWidget(result.title, 1);
    result.actions = new QHBoxLayout;
    result.actions->setSpacing(8);
    // The empty layout now belongs to the row, and callers can go on adding buttons to it after
    // this function returns.
    row->addLayout(result.actions);
    return result;
}

ActionBar actionBar(QWidget *parent, const QString &objectName, const QString &saveText)
{
    ActionBar result;
    result.bar = new QFrame(parent);
    result.bar->setObjectName(objectName);
    auto *row = new QHBoxLayout(result.bar);
    row->setContentsMargins(16, 10, 16, 10);
    result.cancel = new QPushButton(QStringLiteral("Cancel"), result.bar);
    result.cancel->setObjectName(QStringLiteral("cancelButton"));
    result.cancel->setProperty("kind", QStringLiteral("outlined"));
    result.save = new QPushButton(saveText, result.bar);
    result.save->setObjectName(QStringLiteral("saveButton"));
    // Equal stretch factors share the width evenly, whatever the length of the save text.
    row->addWidget(result.cancel, 1);
    row->addWidget(result.save, 1);
    return result;
}

QWidget *loadingPage(QWidget *parent)
{
    auto *loading = new QWidget(parent);
    auto *col = new QVBoxLayout(loading);
    col->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    return loading;
}

QScrollArea *scrollArea(QWidget *parent, QWidget *content)
{
    auto *scroll = new QScrollArea(parent);
    // Lets the content follow the width of the viewport instead of keeping its own size. Without
    // `content`, the caller sets the widget later.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    if (content)
        scroll->setWidget(content);
    return scroll;
}

QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("accountCard"));
    setThemedStyleSheet(frame, [=] { return QStringLiteral("QFrame#accountCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(cssColor(AppColors::getSurfaceColor()), cssColor(AppColors::getGlassBorderColor())); });
    return frame;
}

QPushButton *iconButton(QWidget *parent, char16_t glyph, const ThemeColor &color, const QString &tooltip, int size)
{
    auto *button = new QPushButton(parent);
    button->setProperty("kind", QStringLiteral("text"));
    // The pixel ratio is read once here and captured, so each redraw for a new theme colour uses
    // the same ratio. Without a parent it is 1.0.
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    applyThemeColor(button, QStringLiteral("icon"), color,
                    [=](const QColor &c) { button->setIcon(QIcon(AppIcons::pixmap(glyph, size, c, dpr))); });
    button->setIconSize(QSize(size, size));
    button->setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for screen readers.
    button->setAccessibleName(tooltip);
    // Leaves 8 pixels around the icon on each side: size 28 gives a 44 by 44 button, the default
    // 22 gives 38 by 38.
    button->setFixedSize(size + 16, size + 16);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *shimmerBar(QWidget *parent, int width, int height, int radius)
{
    // The shades are picked from the brightness at the moment the bar is built.
    const bool dark = AppTheme::brightness() == Brightness::Dark;
    auto *s = new Shimmer(parent);
    s->setColors(dark ? QColor(0x42, 0x42, 0x42) : QColor(0xE0, 0xE0, 0xE0),
                 dark ? QColor(0x61, 0x61, 0x61) : QColor(0xF5, 0xF5, 0xF5));
    s->setCornerRadius(radius);
    s->setFixedSize(width, height);
    return s;
}

QLabel *chip(QWidget *parent, const QString &word, const QColor &color)
{
    auto *label = new QLabel(word.toUpper(), parent);
    QFont f = AppFonts::labelMedium().font();
    f.setPixelSize(11);
    f.setBold(true);
    label->setFont(f);
    // One colour gives all three parts: full strength for the text, 12 percent opacity for the
    // fill and 50 percent for the outline.
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                        " padding: 2px 8px;")
                             .arg(cssColor(color), cssColor(AppColors::withOpacity(color, 0.12)),
                                  cssColor(AppColors::withOpacity(color, 0.5))));
    // Stops a layout from stretching the chip wider than its word needs.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel *textLabel(QWidget *parent, const QString &text, int pixelSize, const ThemeColor &color, bool bold)
{
    auto *label = new QLabel(text, parent);
    QFont f = AppFonts::bodyMedium().font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    // Runs with the resolved colour and replaces the label's whole style sheet, so any style a
    // caller sets on the label is lost when the colour is applied again.
    applyThemeColor(label, QStringLiteral("styleSheet"), color, [label](const QColor &c) {
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(c)));
    });
    return label;
}

RoleLook roleLook(const Json *role)
{
    // The type is checked first because get<std::string>() throws on a value that is not a string.
    // A null pointer or another type becomes an empty string and ends at "unknown", as does a role
    // in different case such as "Admin".
    const std::string r = role && role->is_string() ? role->get<std::string>() : std::string();
    if (r == "admin")
        return {QStringLiteral("staff"), QColor(0x1E, 0x88, 0xE5)};
    if (r == "owner")
        return {QStringLiteral("owner"), QColor(0x8E, 0x24, 0xAA)};
    if (r == "customer")
        return {QStringLiteral("customer"), QColor(0x43, 0xA0, 0x47)};
    return {QStringLiteral("unknown"), QColor(0x9E, 0x9E, 0x9E)};
}

std::optional<QString> valueText(const Json &record, const char *key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    return json_read::textForm(*it);
}

QString fullName(const std::optional<Json> &record)
{
    if (!record)
        return QStringLiteral("Unknown User");
    // Trimming removes the joining space when a part is missing: "Ana" without a last name gives
    // "Ana " and then "Ana". With both missing only the space is left, which trims to nothing and
    // selects the fallback.
    const QString name = (valueText(*record, "first_name").value_or(QString()) + QLatin1Char(' ')
                          + valueText(*record, "last_name").value_or(QString()))
                             .trimmed();
    return name.isEmpty() ? QStringLiteral("Unknown User") : name;
}

namespace {
void showBar(QWidget *anchor, const QString &text, const QColor &background, int durationMs)
{
    // The host found from the anchor wins. The current navigator's host is used when there is no
    // anchor or none is found from it, and with no host at all the message is dropped silently.
    SnackBarHost *host = anchor ? SnackBarHost::of(anchor) : nullptr;
    if (!host) {
        if (Navigator *nav = RootView::currentNavigator())
            host = nav->snackBars();
    }
    if (!host)
        return;
    SnackBar bar;
    bar.message = text;
    bar.background = background;
    bar.durationMs = durationMs;
    host->show(bar);
}
}  // namespace

void showSuccess(QWidget *anchor, const QString &text, int durationMs)
{
    showBar(anchor, text, QColor(0x4C, 0xAF, 0x50), durationMs);
}

void showAppSuccess(QWidget *anchor, const QString &text, int durationMs)
{
    showBar(anchor, text, AppColors::success(), durationMs);
}

void showError(QWidget *anchor, const QString &text, int durationMs)
{
    showBar(anchor, text, QColor(0xF4, 0x43, 0x36), durationMs);
}

}  // namespace quorvel::account_ui
