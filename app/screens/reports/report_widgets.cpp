#include "app/screens/reports/report_widgets.h"

#include "app/screens/reports/report_rules.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/css_color.h"
#include "app/widgets/app_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

void ReportWidgets::discard(QWidget *widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QPushButton *ReportWidgets::iconButton(char16_t glyph, const QString &tip, const QString &objectName)
{
    auto *b = new QPushButton;
    b->setObjectName(objectName);
    b->setProperty("kind", QStringLiteral("text"));
    b->setIcon(QIcon(AppIcons::pixmap(glyph, 22, AppColors::getTextPrimaryColor())));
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

QLabel *ReportWidgets::iconLabel(char16_t icon, int size, const QColor &color)
{
    auto *l = new QLabel;
    l->setPixmap(AppIcons::pixmap(icon, size, color));
    l->setFixedSize(size, size);
    return l;
}

QWidget *ReportWidgets::messageView(char16_t icon, const QColor &iconColor, const QString &title, const QString &text)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 48, 24, 48);
    col->setSpacing(12);
    col->addStretch(1);
    col->addWidget(iconLabel(icon, 64, iconColor), 0, Qt::AlignHCenter);
    auto *t = new QLabel(title);
    t->setObjectName(QStringLiteral("messageTitle"));
    t->setAlignment(Qt::AlignCenter);
    AppTextStyles::heading3().withColor(AppColors::getTextPrimaryColor()).applyTo(t);
    col->addWidget(t);
    auto *body = new QLabel(text);
    body->setObjectName(QStringLiteral("messageText"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    AppTextStyles::body().withColor(AppColors::getTextSecondaryColor()).applyTo(body);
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
    AppTextStyles::caption().withColor(AppColors::getTextSecondaryColor()).applyTo(c);
    auto *v = new QLabel(ReportRules::money(total));
    v->setObjectName(QStringLiteral("periodTotal"));
    AppTextStyles::heading4().withColor(color).applyTo(v);
    auto *n = new QLabel(QStringLiteral("%1 expenses").arg(count));
    n->setObjectName(QStringLiteral("periodCount"));
    AppTextStyles::caption().withColor(AppColors::getTextSecondaryColor()).applyTo(n);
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
    QString css = QStringLiteral("background: %1; border-radius: 8px;").arg(cssColor(AppColors::withOpacity(color, 0.12)));
    if (icon) {
        square->setPixmap(AppIcons::pixmap(icon, 20, color));
    } else {
        square->setText(QStringLiteral("₹"));
        css += QStringLiteral(" color: %1; %2").arg(cssColor(color), AppTextStyles::heading3().withWeight(700).css());
    }
    square->setStyleSheet(css);
    col->addWidget(square);
    auto *v = new QLabel;
    v->setObjectName(QStringLiteral("figureValue"));
    AppTextStyles::heading3().withWeight(700).withColor(AppColors::getTextPrimaryColor()).applyTo(v);
    v->setText(value);
    v->setToolTip(value);
    v->setMinimumWidth(40);
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(v);
    auto *c = new QLabel(caption);
    c->setObjectName(QStringLiteral("figureCaption"));
    AppTextStyles::caption().withColor(AppColors::getTextSecondaryColor()).applyTo(c);
    col->addWidget(c);
    return card;
}

}  // namespace quorvel
