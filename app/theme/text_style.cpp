#include "app/theme/text_style.h"

#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_notifier.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace quorvel {

namespace {
constexpr char kRoleProperty[] = "quorvelThemeTextRole";

QColor roleColor(ThemeTextRole role)
{
    return role == ThemeTextRole::Secondary ? AppColors::getTextSecondaryColor() : AppColors::getTextPrimaryColor();
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

void applyRoleColor(QWidget *widget)
{
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return;
    const QColor wanted = roleColor(static_cast<ThemeTextRole>(role.toInt()));
    if (widget->palette().color(QPalette::WindowText) != wanted)
        setTextColor(widget, wanted);
}

// Keeps a widget styled with a theme colour in the colour of the theme
// applied now. Restyling a screen (a style sheet set on it or on one of its
// parents) polishes its widgets again, and the style puts back the palette
// it saw when it last polished them, which can be the previous theme's:
// the text of a screen opened in one theme and restyled in the other would
// then stay in the old colour, unreadable on the new background.
class ThemeTextKeeper : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            applyRoleColor(static_cast<QWidget *>(watched));
        return false;
    }
};

ThemeTextKeeper &themeTextKeeper()
{
    static auto *keeper = new ThemeTextKeeper;
    return *keeper;
}

// Widgets styled with a theme colour take the new theme's colour of the
// same role once a theme is applied; the first such widget sets this up.
void followThemeChanges()
{
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::themeApplied, [] {
        for (QWidget *widget : QApplication::allWidgets())
            applyRoleColor(widget);
    });
}
}  // namespace

TextStyle TextStyle::withColor(const QColor &c) const
{
    TextStyle s = *this;
    s.color = c;
    s.themeRole = ThemeTextRole::None;
    return s;
}

TextStyle TextStyle::withThemeColor(ThemeTextRole role) const
{
    TextStyle s = *this;
    s.color.reset();
    s.themeRole = role;
    return s;
}

std::optional<QColor> TextStyle::effectiveColor() const
{
    if (color)
        return color;
    if (themeRole != ThemeTextRole::None)
        return roleColor(themeRole);
    return std::nullopt;
}

TextStyle TextStyle::withSize(int px) const
{
    TextStyle s = *this;
    s.pixelSize = px;
    return s;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

QFont TextStyle::font() const
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setStrikeOut(strikeOut);
    return f;
}

QString TextStyle::css() const
{
    QString out = QStringLiteral("font-family: '%1'; font-size: %2px; font-weight: %3;")
                      .arg(family)
                      .arg(pixelSize)
                      .arg(weight);
    if (strikeOut)
        out += QStringLiteral(" text-decoration: line-through;");
    if (color)
        out += QStringLiteral(" color: %1;").arg(cssColor(*color));
    return out;
}

void TextStyle::applyTo(QWidget *widget) const
{
    if (!widget)
        return;
    widget->setFont(font());
    if (color) {
        widget->setProperty(kRoleProperty, QVariant());
        widget->removeEventFilter(&themeTextKeeper());
        setTextColor(widget, *color);
    } else if (themeRole != ThemeTextRole::None) {
        followThemeChanges();
        widget->setProperty(kRoleProperty, static_cast<int>(themeRole));
        widget->installEventFilter(&themeTextKeeper());
        setTextColor(widget, roleColor(themeRole));
    }
}

}  // namespace quorvel
