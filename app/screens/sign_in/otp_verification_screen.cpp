/*
 * Takes a one-time code in single-digit boxes, has it checked and then moves the Navigator on to
 * onboarding or, once an organization is picked, to the main screen. Edits arrive in onOtpChanged
 * and key presses in onOtpKeyEvent, and both write through setBox, which keeps m_values in step
 * with the boxes. verifyOtp hands a complete code to the coroutine runVerify, which may continue
 * in showOrganizationSelector. A separate timer chain counts down to the next resend. The
 * coroutines outlive the calls that start them, so after a wait they test a QPointer before
 * touching the screen.
 */
#include "app/screens/sign_in/otp_verification_screen.h"

#include "app/providers/auth_provider.h"
#include "app/screens/sign_in/organization_entry.h"
#include "app/screens/sign_in/otp_error_parser.h"
#include "app/screens/sign_in/sign_in_feedback.h"
#include "app/screens/sign_in/sign_in_layout.h"
#include "app/screens/sign_in/user_onboarding_screen.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/hidden_caret_style.h"
#include "app/widgets/navigator.h"
#include "app/widgets/route_transitions.h"
#include "app/widgets/organization_selector_content.h"
#include "app/widgets/sign_in_button.h"

#include <QCoro/QCoroSignal>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr char16_t kCheck = 0xe5ca;
constexpr char16_t kRefresh = 0xe5d5;

// The first ASCII digit of a text, or "" when it has none.
QString firstDigit(const QString &text)
{
    // The range is compared by hand because QChar::isDigit would also accept the digits of other
    // scripts. "a5" gives "5", and a pasted "123456" gives just "1".
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return QString(c);
    }
    return QString();
}

// A centred label in `parent` styled by `css`, its "%1" the colour.
QLabel *centredLabel(const QString &text, const QString &css, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(css.arg(cssColor(color)));
    return label;
}

QString boxCss(bool focused)
{
    // The focused box gets the stronger colour and a 2px border instead of 1px. The boxes have a
    // fixed size, so the thicker border does not shift the row.
    const QColor border = focused ? AppColors::getTextPrimaryColor() : AppColors::getGlassBorderColor();
    return QStringLiteral("QLineEdit { background: %1; border: %2px solid %3; border-radius: 10px; color: %4;"
                          " font-family: Inter; font-size: 22px; font-weight: 700; }")
        .arg(cssColor(AppColors::getSurfaceVariantColor()))
        .arg(focused ? 2 : 1)
        .arg(cssColor(border), cssColor(AppColors::getTextPrimaryColor()));
}

}  // namespace

OtpVerificationScreen::OtpVerificationScreen(SignInContext context, QString phoneNumber, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_phoneNumber(std::move(phoneNumber))
{
    // The style rule selects by this object name, so the background does not cascade into the
    // child widgets; the two names must stay equal. WA_StyledBackground is needed for a QWidget
    // subclass to paint a style sheet background.
    setObjectName(QStringLiteral("OtpVerificationScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::ClickFocus);
    setThemedStyleSheet(this, [=] { return QStringLiteral("QWidget#OtpVerificationScreen { background: %1; }").arg(cssColor(AppColors::getBackgroundColor())); });
    const QColor textPrimary = AppColors::getTextPrimaryColor();
    const QColor textSecondary = AppColors::getTextSecondaryColor();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    outer->addWidget(SignInLayout::header(this, QStringLiteral("Verify OTP"), [this] { goBack(); }));

    QScrollArea *scroll = SignInLayout::scrollPage(this, QStringLiteral("otpPage"));
    outer->addWidget(scroll, 1);
    QWidget *page = scroll->widget();
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 16, 24, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(440);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    pageRow->addWidget(column);
    // This stretch of 1 and the stretch of 2 after the card divide the spare height, so the
    // content sits above the middle: of 300 spare pixels, 100 go above and 200 below.
    col->addStretch(1);

    col->addWidget(centredLabel(QStringLiteral("Verify your phone"),
                                QStringLiteral("color: %1; font-family: Inter; font-size: 24px; font-weight: 800;"), textPrimary, column));
    col->addSpacing(8);
    col->addWidget(centredLabel(QStringLiteral("Enter the 6-digit code sent to"),
                                QStringLiteral("color: %1; font-family: Inter; font-size: 15px;"), textSecondary, column));
    col->addSpacing(4);
    QLabel *number = centredLabel(QStringLiteral("+91 ") + m_phoneNumber,
                                  QStringLiteral("color: %1; font-family: Inter; font-size: 16px; font-weight: 700;"), textPrimary, column);
    number->setObjectName(QStringLiteral("phoneLabel"));
    col->addWidget(number);
    col->addSpacing(28);

    auto *card = new QFrame(column);
    card->setObjectName(QStringLiteral("otpCard"));
    setThemedStyleSheet(card, [=] { return QStringLiteral("QFrame#otpCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(cssColor(AppColors::getSurfaceColor()), cssColor(AppColors::getGlassBorderColor())); });
    auto *cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(20, 24, 20, 24);
    cardCol->setSpacing(0);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    boxes->addStretch(1);
    // One style object serves all the boxes. QWidget::setStyle does not take ownership, so the
    // style has to live as long as the boxes that use it.
    auto *caretless = new HiddenCaretStyle(this);
    for (int i = 0; i < kCodeLength; ++i) {
        auto *box = new QLineEdit(card);
        box->setObjectName(QStringLiteral("otpBox%1").arg(i));
        box->setFixedSize(40, 50);
        box->setAlignment(Qt::AlignCenter);
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        box->setStyle(caretless);
        box->setStyleSheet(boxCss(false));
        box->installEventFilter(this);
        // textEdited fires for the user's edits but not for setText, so the corrections setBox
        // makes do not come back into onOtpChanged. No maximum length is set; onOtpChanged cuts
        // the text to one digit itself.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &text) { onOtpChanged(i, text); });
        boxes->addWidget(box);
        m_boxes.append(box);
        // m_values and m_boxes grow together, so one index addresses the same box in both lists.
        m_values.append(QString());
    }
    boxes->addStretch(1);
    cardCol->addLayout(boxes);
    cardCol->addSpacing(24);

    m_verify = new SignInButton(QStringLiteral("VERIFY OTP"), kCheck, SignInButton::Look{}, card);
    m_verify->setObjectName(QStringLiteral("verifyOtpButton"));
    connect(m_verify, &QPushButton::clicked, this, &OtpVerificationScreen::verifyOtp);
    cardCol->addWidget(m_verify);
    cardCol->addSpacing(20);

    cardCol->addWidget(centredLabel(QStringLiteral("Didn't receive the code?"),
                                    QStringLiteral("color: %1; font-family: Inter; font-size: 14px; border: none;"), textSecondary, card));
    cardCol->addSpacing(4);
    auto *resendRow = new QHBoxLayout;
    resendRow->addStretch(1);
    m_resendBusy = new BusyIndicator(card, 16, 2);
    m_resendBusy->setColor(textPrimary);
    m_resendBusy->hide();
    resendRow->addWidget(m_resendBusy);
    m_resend = new QPushButton(card);
    m_resend->setObjectName(QStringLiteral("resendButton"));
    m_resend->setFlat(true);
    m_resend->setCursor(Qt::PointingHandCursor);
    connect(m_resend, &QPushButton::clicked, this, &OtpVerificationScreen::resendOtp);
    resendRow->addWidget(m_resend);
    resendRow->addStretch(1);
    cardCol->addLayout(resendRow);
    col->addWidget(card);
    col->addStretch(2);

    // Needs m_resend and m_resendBusy to exist already. The countdown begins at kResendSeconds as
    // soon as the screen is built, so the link starts out disabled.
    refreshResend();
    startResendCountdown();
}

QString OtpVerificationScreen::code() const
{
    // Empty boxes add nothing and leave no gap: 1, 2, empty, 4, 5, 6 gives "12456". A missing
    // digit therefore shows up in verifyOtp as a wrong length.
    QString code;
    for (const QLineEdit *box : m_boxes)
        code += box->text();
    return code;
}

void OtpVerificationScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusedOnce)
        return;
    // Only the first showing moves the focus, so coming back to the screen later leaves it where
    // it was. The zero timer waits until control returns to the event loop, after the show event
    // has been handled.
    m_focusedOnce = true;
    QPointer<QLineEdit> first(m_boxes.first());
    QTimer::singleShot(0, this, [first] {
        if (first)
            first->setFocus(Qt::OtherFocusReason);
    });
}

void OtpVerificationScreen::keyPressEvent(QKeyEvent *event)
{
    // The system's back key (or Alt+Left) does what the header's arrow does.
    if (event->key() == Qt::Key_Back || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
        goBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OtpVerificationScreen::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the boxes puts the keyboard away.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

bool OtpVerificationScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A watched object that is not a line edit casts to null, which is not in the list, and so
    // gives -1. Focus events are only observed for the border and still reach the box; a key press
    // is swallowed when onOtpKeyEvent returns true.
    const int index = static_cast<int>(m_boxes.indexOf(qobject_cast<QLineEdit *>(watched)));
    if (index >= 0) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            m_boxes[index]->setStyleSheet(boxCss(event->type() == QEvent::FocusIn));
        else if (event->type() == QEvent::KeyPress && onOtpKeyEvent(index, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OtpVerificationScreen::setBox(int index, const QString &digit)
{
    // The value is stored even when the text already matches, because after typing the box holds
    // the new digit while m_values still holds the old one. Skipping an equal setText leaves the
    // cursor and undo state alone.
    m_values[index] = digit;
    if (m_boxes[index]->text() != digit)
        m_boxes[index]->setText(digit);
}

void OtpVerificationScreen::onOtpChanged(int index, const QString &text)
{
    // The comparison with the stored value tells a real change from a rejected one. With "3" in
    // the box, typing "x" makes "3x", whose first digit is still "3", so the box is put back to
    // "3" and the focus stays.
    const QString digit = firstDigit(text);
    if (digit == m_values[index]) {
        // Nothing the box takes was typed (a letter, another script's digit).
        setBox(index, digit);
        return;
    }
    setBox(index, digit);
    if (!digit.isEmpty()) {
        // The last digit submits by itself. If an earlier box was skipped, verifyOtp reports the
        // incomplete code instead of sending it.
        if (index == kCodeLength - 1) {
            m_boxes[index]->clearFocus();
            verifyOtp();
        } else {
            m_boxes[index + 1]->setFocus(Qt::OtherFocusReason);
        }
    } else if (index > 0) {
        m_boxes[index - 1]->setFocus(Qt::OtherFocusReason);
    }
}

bool OtpVerificationScreen::onOtpKeyEvent(int index, QKeyEvent *event)
{
    QLineEdit *box = m_boxes[index];
    // Backspace is handled entirely here and kept from the box: it empties this box and moves back
    // in one press. In an already empty box it just moves, and the previous digit stays until the
    // next press.
    if (event->key() == Qt::Key_Backspace) {
        setBox(index, QString());
        if (index > 0)
            m_boxes[index - 1]->setFocus(Qt::OtherFocusReason);
        return true;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9') && !box->text().isEmpty()) {
        // The new digit replaces the old one: the box is emptied now, the box's
        // own input takes the digit, and the digit is set again a moment later.
        setBox(index, QString());
        QTimer::singleShot(10, this, [this, index, typed] { setBox(index, typed); });
    }
    return false;
}

void OtpVerificationScreen::clearBoxes()
{
    // setText does not emit textEdited, so emptying the boxes does not set off the focus moves of
    // onOtpChanged; the focus is placed once, at the end.
    for (int i = 0; i < kCodeLength; ++i)
        setBox(i, QString());
    m_boxes.first()->setFocus(Qt::OtherFocusReason);
}

void OtpVerificationScreen::setVerifying(bool verifying)
{
    m_verifying = verifying;
    m_verify->setBusy(verifying);
}

void OtpVerificationScreen::verifyOtp()
{
    const QString entered = code();
    // Both the length and the characters must fit: five filled boxes give a size of 5 and stop
    // here, before any request is made.
    bool complete = entered.size() == kCodeLength;
    for (const QChar c : entered)
        complete = complete && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!complete) {
        SignInFeedback::error(this, QStringLiteral("Please enter complete OTP"));
        return;
    }
    setVerifying(true);
    // QCoro tasks start at once, so runVerify runs up to its first real wait within this call. The
    // code is passed by value because the coroutine's copy has to last beyond this function.
    QCoro::connect(runVerify(entered), this, [] {});
}

QCoro::Task<void> OtpVerificationScreen::runVerify(QString code)
{
    QPointer<OtpVerificationScreen> self(this);
    QPointer<AuthProvider> auth = m_context.auth;
    std::exception_ptr failure;
    Json result;
    try {
        // Thrown inside the try block so that a missing provider takes the same path as a failed
        // request and is reported in the same way.
        if (!auth)
            throw AppException(QStringLiteral("Sign-in is not available."));
        result = co_await auth->verifyOtp(m_phoneNumber, code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        SignInFeedback::error(this, OtpErrorParser::parseOtpError(OtpErrorParser::failureText(failure)));
        clearBoxes();
        setVerifying(false);
        co_return;
    }
    const auto isNew = result.find("isNewUser");
    // Only a boolean true leads to onboarding. A missing key or a value of another type goes on to
    // the organization sheet, and the number of organizations plays no part in the choice.
    if (isNew != result.end() && isNew->is_boolean() && isNew->get<bool>()) {
        if (Navigator *nav = Navigator::of(this)) {
            auto *next = new UserOnboardingScreen(m_context, m_phoneNumber);
            nav->replace(next);
            RouteTransitions::slideFromRight(next);
        }
        setVerifying(false);
        co_return;
    }
    // Built in a named local: g++ 12 mishandles a temporary made by a
    // conditional expression inside a co_await (it is destroyed twice).
    Json organizations = Json::array();
    // A reply that is not an object, or that lacks the key, leaves the empty array in place, and
    // the selector is still asked for.
    if (result.is_object()) {
        const auto it = result.find("organizations");
        if (it != result.end())
            organizations = *it;
    }
    // This wait covers both the choice and the login after it, so m_verifying is reset here once
    // for all the ways the selector can end.
    co_await showOrganizationSelector(std::move(organizations));
    if (self)
        setVerifying(false);
}

QCoro::Task<void> OtpVerificationScreen::showOrganizationSelector(Json organizations)
{
    QPointer<OtpVerificationScreen> self(this);
    auto *content = new OrganizationSelectorContent(OrganizationEntry::listFromJson(organizations));
    QPointer<ModalOverlay> overlay = BottomSheet::show(this, content);
    if (!overlay)
        co_return;
    connect(content, &OrganizationSelectorContent::chosen, overlay, [overlay](qint64 id, const QString &phone) {
        if (overlay)
            overlay->close(QVariantMap{{QStringLiteral("organization_id"), id}, {QStringLiteral("phone_number"), phone}});
    });
    const QVariant choice = co_await qCoro(overlay.data(), &ModalOverlay::closed);
    // An invalid QVariant means the sheet was closed without a choice. Nothing is signed in to,
    // and the digits stay in the boxes.
    if (!self || !choice.isValid())
        co_return;
    const QVariantMap chosen = choice.toMap();
    const qint64 organizationId = chosen.value(QStringLiteral("organization_id")).toLongLong();
    // The chosen entry may carry its own phone number; an empty one falls back to the number the
    // code was sent to. The map keys must match those used in the close call above.
    QString phone = chosen.value(QStringLiteral("phone_number")).toString();
    if (phone.isEmpty())
        phone = m_phoneNumber;

    setVerifying(true);
    QPointer<AuthProvider> auth = m_context.auth;
    std::exception_ptr failure;
    try {
        if (!auth)
            throw AppException(QStringLiteral("Sign-in is not available."));
        co_await auth->loginWithOrganization(organizationId, phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The boxes keep the code, so that verifying again offers the choice again.
        SignInFeedback::error(this, OtpErrorParser::parseOtpError(OtpErrorParser::failureText(failure)));
        co_return;
    }
    // makeMainScreen may be unset, so it is tested before the call. The screen is replaced only
    // when there is both a new widget and a Navigator.
    QWidget *main = m_context.makeMainScreen ? m_context.makeMainScreen() : nullptr;
    Navigator *nav = Navigator::of(this);
    if (main && nav) {
        nav->replace(main);
        RouteTransitions::fadeIn(main);
    }
}

void OtpVerificationScreen::startResendCountdown()
{
    // One step at a time: the next step starts only when this one has ended,
    // so a single chain runs, and it stops with the screen.
    QTimer::singleShot(m_stepMs, this, [this] {
        m_countdown = qMax(0, m_countdown - 1);
        refreshResend();
        if (m_countdown > 0)
            startResendCountdown();
    });
}

void OtpVerificationScreen::refreshResend()
{
    const QColor textPrimary = AppColors::getTextPrimaryColor();
    const QColor dimmed = AppColors::getTextTertiaryColor();
    m_resendBusy->setVisible(m_resending);
    // Sending takes precedence over the countdown, so a running request shows "Sending..."
    // whatever m_countdown holds. Call this after changing either field, as nothing else updates
    // the link.
    if (m_resending) {
        m_resend->setText(QStringLiteral("Sending..."));
        m_resend->setIcon(QIcon());
    } else if (m_countdown == 0) {
        m_resend->setText(QStringLiteral("Resend OTP"));
        followTheme(m_resend, QStringLiteral("icon"), [=] { m_resend->setIcon(QIcon(AppIcons::pixmap(kRefresh, 18, AppColors::getTextPrimaryColor(), devicePixelRatioF()))); });
    } else {
        m_resend->setText(QStringLiteral("Resend in ") + QString::number(m_countdown) + QStringLiteral("s"));
        m_resend->setIcon(QIcon());
    }
    // The link is disabled while sending too, but it keeps the full text colour then; only the
    // countdown dims it.
    const bool active = !m_resending && m_countdown == 0;
    m_resend->setEnabled(active);
    m_resend->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                                           " font-family: Inter; font-size: 14px; font-weight: 700; padding: 6px 8px; }")
                                .arg(cssColor(active || m_resending ? textPrimary : dimmed)));
}

void OtpVerificationScreen::resendOtp()
{
    // The method is public, so it checks the state itself and does not rely on the button being
    // disabled. Requiring a countdown of 0 also means the previous timer chain has ended before
    // runResend starts another.
    if (m_countdown > 0 || m_resending)
        return;
    m_resending = true;
    refreshResend();
    QCoro::connect(runResend(), this, [] {});
}

QCoro::Task<void> OtpVerificationScreen::runResend()
{
    QPointer<OtpVerificationScreen> self(this);
    QPointer<AuthProvider> auth = m_context.auth;
    std::exception_ptr failure;
    try {
        if (!auth)
            throw AppException(QStringLiteral("Sign-in is not available."));
        co_await auth->sendOtp(m_phoneNumber);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        SignInFeedback::error(this, OtpErrorParser::parseResendOtpError(OtpErrorParser::failureText(failure)));
    } else {
        SignInFeedback::success(this, QStringLiteral("OTP sent successfully"));
        // Only a successful request restarts the countdown. After a failure m_countdown is still
        // 0, so the link becomes active again at once.
        m_countdown = kResendSeconds;
        startResendCountdown();
    }
    // Cleared after the countdown is set, so the single refresh goes straight from "Sending..." to
    // "Resend in 30s" without showing an active link in between.
    m_resending = false;
    refreshResend();
}

void OtpVerificationScreen::goBack()
{
    // The focus is dropped before the pop, while this screen is still the one in place. Without a
    // Navigator above it, the screen stays open.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

}  // namespace quorvel
