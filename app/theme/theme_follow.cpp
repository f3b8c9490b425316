#include "app/theme/theme_follow.h"

#include "app/theme/app_colors.h"
#include "app/theme/theme_notifier.h"

#include <QWidget>

namespace quorvel {

namespace {
QString followerName(const QString &aspect)
{
    return QStringLiteral("quorvelThemeFollower:") + aspect;
}
}  // namespace

void followTheme(QWidget *widget, const QString &aspect, std::function<void()> restyle)
{
    if (!widget || !restyle)
        return;
    // One follower per aspect, a plain child of the widget: the connection
    // ends with it, and a newer follower of the same aspect replaces it.
    const QString name = followerName(aspect);
    for (QObject *old : widget->findChildren<QObject *>(name, Qt::FindDirectChildrenOnly))
        delete old;
    restyle();
    auto *follower = new QObject(widget);
    follower->setObjectName(name);
    QObject::connect(&ThemeNotifier::instance(), &ThemeNotifier::themeApplied, follower, std::move(restyle));
}

void setThemedStyleSheet(QWidget *widget, std::function<QString()> make)
{
    if (!widget || !make)
        return;
    followTheme(widget, QStringLiteral("styleSheet"), [widget, make = std::move(make)] { widget->setStyleSheet(make()); });
}

QColor ThemeColor::resolve() const
{
    if (m_color)
        return *m_color;
    return m_role == ThemeTextRole::Secondary ? AppColors::getTextSecondaryColor() : AppColors::getTextPrimaryColor();
}

void applyThemeColor(QWidget *widget, const QString &aspect, const ThemeColor &color,
                     const std::function<void(const QColor &)> &apply)
{
    if (!widget)
        return;
    if (!color.followsTheme()) {
        // A fixed colour replaces whatever followed the theme before.
        for (QObject *old : widget->findChildren<QObject *>(followerName(aspect), Qt::FindDirectChildrenOnly))
            delete old;
        apply(color.resolve());
        return;
    }
    followTheme(widget, aspect, [color, apply] { apply(color.resolve()); });
}

}  // namespace quorvel
