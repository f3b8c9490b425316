/*
 * Stacks an optional label, a line edit and a row with the error message and an optional length
 * counter. Every change of the text, typed or set by the program, arrives through the line edit's
 * textChanged signal, which refreshes the counter, checks a message already showing and then tells
 * the owner. The message text, its visibility and the border colour are set together in
 * validate(), so they cannot disagree. A first message appears only when the owner calls
 * validate(); from then on typing keeps it current.
 */
#include "app/widgets/themed_form_field.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/widgets/app_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace quorvel {

ThemedFormField::ThemedFormField(const Options &options, QWidget *parent) : QWidget(parent), m_options(options)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    if (!options.label.isEmpty()) {
        auto *label = new QLabel(options.label, this);
        label->setObjectName(QStringLiteral("fieldLabel"));
        QFont f = AppFonts::inputLabel().font();
        f.setPixelSize(12);
        label->setFont(f);
        setThemedStyleSheet(label, [=] { return QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextSecondaryColor())); });
        col->addWidget(label);
    }
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("fieldEdit"));
    m_edit->setPlaceholderText(options.hint);
    // Set before textChanged is connected, so the initial value does not reach onChanged.
    m_edit->setText(options.initialValue);
    m_edit->setEnabled(options.enabled);
    QFont f = AppFonts::inputText().font();
    f.setPixelSize(12);
    m_edit->setFont(f);
    if (options.maxLength > 0)
        m_edit->setMaxLength(options.maxLength);
    // The pattern also matches an empty text, so the field can be cleared. The validator filters
    // what the user enters, not what setText puts in.
    if (options.digitsOnly)
        m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    if (options.icon)
        m_edit->addAction(QIcon(AppIcons::pixmap(*options.icon, 16, AppColors::primary(), 2.0)), QLineEdit::LeadingPosition);
    col->addWidget(m_edit);

    auto *below = new QHBoxLayout;
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setFont(AppFonts::bodySmall().font());
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppColors::error())));
    m_error->setWordWrap(true);
    // The line under the field is kept whether or not it shows a message, so
    // a message coming or going never moves the fields below.
    QSizePolicy errorPolicy = m_error->sizePolicy();
    errorPolicy.setRetainSizeWhenHidden(true);
    m_error->setSizePolicy(errorPolicy);
    // An empty label would ask for less height than one with text, so one line is reserved before
    // the first message.
    m_error->setMinimumHeight(m_error->fontMetrics().lineSpacing());
    // Hidden explicitly, because isHidden() is how the textChanged handler and errorText() tell
    // whether there is a message.
    m_error->hide();
    below->addWidget(m_error, 1);
    // Without a limit m_counter stays null, which updateCounter checks for.
    if (options.maxLength > 0) {
        m_counter = new QLabel(this);
        m_counter->setObjectName(QStringLiteral("fieldCounter"));
        m_counter->setFont(AppFonts::bodySmall().font());
        m_counter->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppColors::getTextTertiaryColor())));
        below->addWidget(m_counter, 0, Qt::AlignRight);
    }
    col->addLayout(below);

    auto updateCounter = [this] {
        if (m_counter)
            m_counter->setText(QStringLiteral("%1/%2").arg(m_edit->text().length()).arg(m_options.maxLength));
    };
    // The connection below does not exist yet, so the count of the initial text is written by
    // hand, such as 3/20 for three characters of twenty.
    updateCounter();
    connect(m_edit, &QLineEdit::textChanged, this, [this, updateCounter](const QString &t) {
        updateCounter();
        // A message stays only while it is still true: a corrected entry
        // loses it at once, one still wrong shows what is wrong now.
        if (!m_error->isHidden())
            validate();
        // Called last, so an owner that reads errorText() in its callback gets the result for the
        // new text.
        if (m_options.onChanged)
            m_options.onChanged(t);
    });
    applyLook(false);
}

QString ThemedFormField::text() const
{
    return m_edit->text();
}

// A text that differs from the present one goes through the same textChanged path as typing,
// onChanged included. Setting an equal text emits nothing, which ends the recursion when a
// callback sets a corrected text.
void ThemedFormField::setText(const QString &text)
{
    m_edit->setText(text);
}

// With no validator the message stays empty and the field counts as valid. A validator that
// returns an empty string still marks an error: only a missing value means valid.
std::optional<QString> ThemedFormField::validate()
{
    std::optional<QString> message;
    if (m_options.validator)
        message = m_options.validator(m_edit->text());
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    applyLook(message.has_value());
    return message;
}

// Asks isHidden() and not isVisible(), which would also be false while the form itself is not on
// screen.
QString ThemedFormField::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

// The lambda keeps its own copy of error but looks the colours up each time it runs. The focus
// rule wins over the plain one, so a wrong field shows the primary border while it is being edited
// and the error border once it loses the focus.
void ThemedFormField::applyLook(bool error)
{
    setThemedStyleSheet(m_edit, [=] { return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                         " padding: 8px; }"
                                         " QLineEdit:focus { border: 2px solid %4; }")
                              .arg(cssColor(AppColors::getSurfaceVariantColor()), cssColor(AppColors::getTextPrimaryColor()),
                                   cssColor(error ? AppColors::error() : AppColors::getGlassBorderLightColor()),
                                   cssColor(AppColors::primary())); });
}

}  // namespace quorvel
