#include "app/screens/sign_in/otp_phone_screen.h"

#include "app/providers/auth_provider.h"
#include "app/screens/sign_in/otp_error_parser.h"
#include "app/screens/sign_in/otp_verification_screen.h"
#include "app/screens/sign_in/phone_number_input.h"
#include "app/screens/sign_in/sign_in_layout.h"
#include "app/screens/sign_in/sign_in_feedback.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/app_logo.h"
#include "app/widgets/navigator.h"
#include "app/widgets/route_transitions.h"
#include "app/widgets/sign_in_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QFontMetrics>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr char16_t kArrowForward = 0xe5c8;

QString fieldFrameCss(bool error)
{
    const QColor border = error ? AppColors::error() : AppColors::getGlassBorderColor();
    return QStringLiteral("QFrame#phoneFieldFrame { background: %1; border: %2px solid %3; border-radius: 12px; }")
        .arg(cssColor(AppColors::getSurfaceVariantColor()))
        .arg(error ? 2 : 1)
        .arg(cssColor(border));
}

}  // namespace

OtpPhoneScreen::OtpPhoneScreen(SignInContext context, QWidget *parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("OtpPhoneScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setThemedStyleSheet(this, [=] { return QStringLiteral("QWidget#OtpPhoneScreen { background: %1; }").arg(cssColor(AppColors::getBackgroundColor())); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = SignInLayout::scrollPage(this, QStringLiteral("phonePage"));
    scroll->setObjectName(QStringLiteral("phoneScroll"));
    outer->addWidget(scroll);
    QWidget *page = scroll->widget();
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(24, 24, 24, 24);

    // The content keeps a readable width on wide windows and fills the height.
    auto *column = new QWidget(page);
    column->setMaximumWidth(440);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    pageLayout->addWidget(column);
    col->addStretch(1);

    auto *logoBox = new QLabel(column);
    logoBox->setObjectName(QStringLiteral("logoBox"));
    logoBox->setFixedSize(70, 70);
    logoBox->setAlignment(Qt::AlignCenter);
    logoBox->setStyleSheet(QStringLiteral("QLabel#logoBox { background: #1A1A1A; border-radius: 12px; }"));
    logoBox->setPixmap(AppLogo::pixmap(50, devicePixelRatioF()));
    col->addWidget(logoBox, 0, Qt::AlignHCenter);
    col->addSpacing(24);

    auto *title = new QLabel(QStringLiteral("WELCOME BACK"), column);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(title, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 26px; font-weight: 800; letter-spacing: 1px;")
                             .arg(cssColor(AppColors::getTextPrimaryColor())); });
    col->addWidget(title);
    col->addSpacing(8);
    auto *subtitle = new QLabel(QStringLiteral("Enter your phone number to continue"), column);
    subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    setThemedStyleSheet(subtitle, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 15px;").arg(cssColor(AppColors::getTextSecondaryColor())); });
    col->addWidget(subtitle);
    col->addSpacing(32);

    auto *card = new QFrame(column);
    card->setObjectName(QStringLiteral("phoneCard"));
    setThemedStyleSheet(card, [=] { return QStringLiteral("QFrame#phoneCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(cssColor(AppColors::getSurfaceColor()), cssColor(AppColors::getGlassBorderColor())); });
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 24, 20, 24);
    cardLayout->setSpacing(0);

    m_fieldFrame = new QFrame(card);
    m_fieldFrame->setObjectName(QStringLiteral("phoneFieldFrame"));
    m_fieldFrame->setStyleSheet(fieldFrameCss(false));
    auto *fieldRow = new QHBoxLayout(m_fieldFrame);
    fieldRow->setContentsMargins(16, 4, 12, 4);
    fieldRow->setSpacing(12);
    auto *prefix = new QLabel(QStringLiteral("+91"), m_fieldFrame);
    prefix->setObjectName(QStringLiteral("phonePrefix"));
    setThemedStyleSheet(prefix, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 16px; font-weight: 600; border: none;")
                              .arg(cssColor(AppColors::getTextPrimaryColor())); });
    fieldRow->addWidget(prefix);
    auto *divider = new QFrame(m_fieldFrame);
    divider->setFixedSize(1, 24);
    setThemedStyleSheet(divider, [=] { return QStringLiteral("background: %1; border: none;").arg(cssColor(AppColors::getGlassBorderColor())); });
    fieldRow->addWidget(divider);
    m_phone = new QLineEdit(m_fieldFrame);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setPlaceholderText(QStringLiteral("Enter 10-digit mobile number"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phone->setMinimumHeight(44);
    m_phone->installEventFilter(this);
    fitPhoneField();
    fieldRow->addWidget(m_phone, 1);
    cardLayout->addWidget(m_fieldFrame);

    m_error = new QLabel(card);
    m_error->setObjectName(QStringLiteral("phoneError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1; font-family: Inter; font-size: 12px; border: none; padding: 6px 4px 0 4px;")
                               .arg(cssColor(AppColors::error())));
    m_error->hide();
    cardLayout->addWidget(m_error);
    cardLayout->addSpacing(20);

    m_send = new SignInButton(QStringLiteral("SEND OTP"), kArrowForward, SignInButton::Look{}, card);
    m_send->setObjectName(QStringLiteral("sendOtpButton"));
    cardLayout->addWidget(m_send);
    col->addWidget(card);
    col->addStretch(1);

    connect(m_phone, &QLineEdit::textEdited, this, &OtpPhoneScreen::onTextEdited);
    connect(m_phone, &QLineEdit::returnPressed, this, &OtpPhoneScreen::sendOtp);
    connect(m_send, &QPushButton::clicked, this, &OtpPhoneScreen::sendOtp);
}

QString OtpPhoneScreen::phoneNumber() const
{
    return m_phone->text();
}

bool OtpPhoneScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_phone && event->type() == QEvent::Resize)
        fitPhoneField();
    return QWidget::eventFilter(watched, event);
}

void OtpPhoneScreen::fitPhoneField()
{
    // Measured with the full-size font, so the choice never flips back and
    // forth with the field's own size.
    QFont full(QStringLiteral("Inter"));
    full.setPixelSize(16);
    full.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const int needed = QFontMetrics(full).horizontalAdvance(m_phone->placeholderText()) + 12;
    const bool compact = m_phone->width() < needed;
    if (compact == m_compactField && !m_phone->styleSheet().isEmpty())
        return;
    m_compactField = compact;
    // Narrow: tighter padding around the field as well as a smaller text.
    if (QLayout *row = m_fieldFrame->layout()) {
        row->setContentsMargins(compact ? 10 : 16, 4, compact ? 8 : 12, 4);
        row->setSpacing(compact ? 8 : 12);
    }
    if (QLayout *card = m_fieldFrame->parentWidget() ? m_fieldFrame->parentWidget()->layout() : nullptr)
        card->setContentsMargins(compact ? 12 : 20, 24, compact ? 12 : 20, 24);
    setThemedStyleSheet(m_phone, [=] { return QStringLiteral("QLineEdit { background: transparent; border: none; color: %1;"
                                          " font-family: Inter; font-size: %2px; letter-spacing: %3px; }")
                               .arg(cssColor(AppColors::getTextPrimaryColor()))
                               .arg(compact ? 14 : 16)
                               .arg(compact ? 0 : 1); });
}

void OtpPhoneScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<QLineEdit> field(m_phone);
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

void OtpPhoneScreen::onTextEdited(const QString &text)
{
    const QString clean = PhoneNumberInput::sanitize(text);
    if (clean == text)
        return;
    // Keep the cursor after the same digits it followed.
    const int cursor = PhoneNumberInput::sanitize(text.left(m_phone->cursorPosition())).size();
    m_phone->setText(clean);
    m_phone->setCursorPosition(qMin(cursor, static_cast<int>(clean.size())));
}

void OtpPhoneScreen::showFieldError(const QString &message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    m_fieldFrame->setStyleSheet(fieldFrameCss(!message.isEmpty()));
}

void OtpPhoneScreen::setSending(bool sending)
{
    m_sending = sending;
    m_send->setBusy(sending);
}

void OtpPhoneScreen::sendOtp()
{
    if (m_sending)
        return;
    const QString phone = m_phone->text();
    if (const auto message = PhoneNumberInput::validate(phone)) {
        showFieldError(*message);
        return;
    }
    showFieldError(QString());
    setSending(true);
    QCoro::connect(runSendOtp(phone), this, [] {});
}

QCoro::Task<void> OtpPhoneScreen::runSendOtp(QString phone)
{
    QPointer<OtpPhoneScreen> self(this);
    QPointer<AuthProvider> auth = m_context.auth;
    std::exception_ptr failure;
    try {
        if (!auth)
            throw AppException(QStringLiteral("Sign-in is not available."));
        co_await auth->sendOtp(phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        if (Navigator *nav = Navigator::of(this)) {
            auto *next = new OtpVerificationScreen(m_context, phone);
            nav->push(next);
            RouteTransitions::slideFromRight(next);
        }
    } else {
        SignInFeedback::error(this, OtpErrorParser::failureText(failure));
    }
    setSending(false);
}

}  // namespace quorvel
