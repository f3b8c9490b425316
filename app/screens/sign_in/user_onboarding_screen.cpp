/*
 * Runs a three-step registration form and submits it. m_step is the shared state: showStep()
 * derives the visible page, the progress bar and the buttons from it, so a change of step must be
 * followed by that call. Moving forward passes validateCurrentStep(), moving back does not. On the
 * last step the primary button reaches completeOnboarding(), which marks the form busy and starts
 * runComplete(). That coroutine reads the fields, waits for the session holder, and then opens the
 * main screen, shows the failure here, or pops to the screen below and shows it there.
 */
#include "app/screens/sign_in/user_onboarding_screen.h"

#include "app/providers/auth_provider.h"
#include "app/screens/sign_in/onboarding_names.h"
#include "app/screens/sign_in/otp_error_parser.h"
#include "app/screens/sign_in/sign_in_feedback.h"
#include "app/screens/sign_in/sign_in_layout.h"
#include "app/theme/app_colors.h"
#include "app/theme/css_color.h"
#include "app/theme/theme_follow.h"
#include "app/utils/app_exception.h"
#include "app/widgets/animations.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/route_transitions.h"
#include "app/widgets/sign_in_button.h"
#include "app/utils/field_limits.h"
#include "app/widgets/text_limit.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvel {

// Both the text shown to the user and the mark by which runComplete() recognises this case among
// other failures.
const QString UserOnboardingScreen::kNoSessionMessage = QStringLiteral("Registration completed. Please sign in again.");

namespace {

constexpr char16_t kArrowBack = 0xe5c4;
constexpr char16_t kArrowForward = 0xe5c8;
constexpr char16_t kCheck = 0xe5ca;
constexpr char16_t kPerson = 0xe7fd;
constexpr char16_t kPersonOutline = 0xe7ff;
constexpr char16_t kStore = 0xe8d1;
constexpr char16_t kLocation = 0xe0c8;
constexpr char16_t kMap = 0xe55b;
constexpr char16_t kPin = 0xe55f;
constexpr char16_t kBusiness = 0xe0af;
constexpr char16_t kReceipt = 0xe8b0;
constexpr char16_t kCard = 0xe870;

// This array and the two after it are indexed by step, 0 to 2, and must stay in the same order. A
// further step would also need the loops and the comparisons with 2 below to change.
const char *const kStepNames[] = {"Personal Information", "Restaurant Details", "Business Information"};
const char16_t kStepIcons[] = {kPerson, 0xe56c, kBusiness};
const char *const kStepInfo[] = {
    "This information will be used to identify you in the system and for billing purposes.",
    "This information will be displayed on bills and receipts for your customers.",
    "Business information is optional but recommended for proper tax compliance and reporting.",
};

QString inputCss()
{
    return QStringLiteral("background: transparent; border: none; color: %1; font-family: Inter; font-size: 14px;")
        .arg(cssColor(AppColors::getTextPrimaryColor()));
}

// A labelled field: the label in capitals above a filled box with an icon.
QWidget *labelled(const QString &label, char16_t icon, QWidget *input, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *caption = new QLabel(label.toUpper(), w);
    setThemedStyleSheet(caption, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 12px; font-weight: 700; letter-spacing: 0.5px;")
                               .arg(cssColor(AppColors::getTextSecondaryColor())); });
    col->addWidget(caption);
    auto *box = new QFrame(w);
    box->setObjectName(QStringLiteral("fieldBox"));
    // The rule is tied to the object name because labels and the plain text editor are QFrames
    // too; a bare QFrame rule would draw a second border around them inside the box.
    setThemedStyleSheet(box, [=] { return QStringLiteral("QFrame#fieldBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(cssColor(AppColors::getSurfaceVariantColor()), cssColor(AppColors::getGlassBorderColor())); });
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(10);
    auto *glyph = AppIcons::label(icon, 20, ThemeTextRole::Secondary, box);
    glyph->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    // The glyph stays beside the first line of a multi-line editor and is centred on a single-line
    // field.
    row->addWidget(glyph, 0, qobject_cast<QPlainTextEdit *>(input) ? Qt::AlignTop : Qt::AlignVCenter);
    // The input arrives without a parent; from here the box owns it, and it is destroyed with the
    // form.
    input->setParent(box);
    input->setStyleSheet(inputCss());
    row->addWidget(input, 1);
    col->addWidget(box);
    return w;
}

// Returns a field without a parent. The caller has to hand it to labelled(), which gives it an
// owner.
QLineEdit *lineEdit(const QString &name, const QString &hint)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(40);
    return e;
}

}  // namespace

// The input fields are created first and put into their step pages later, through labelled().
// showStep() touches the pages, segments, buttons and slide animation, so it may run only after
// all of them exist, at the end.
UserOnboardingScreen::UserOnboardingScreen(SignInContext context, QString phoneNumber, QWidget *parent)
    : QWidget(parent), m_context(std::move(context)), m_phoneNumber(std::move(phoneNumber))
{
    setObjectName(QStringLiteral("UserOnboardingScreen"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setThemedStyleSheet(this, [=] { return QStringLiteral("QWidget#UserOnboardingScreen { background: %1; }").arg(cssColor(AppColors::getBackgroundColor())); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    outer->addWidget(SignInLayout::header(this, QStringLiteral("Complete Setup"), [this] { backFromHeader(); }));

    QScrollArea *scroll = SignInLayout::scrollPage(this, QStringLiteral("onboardingPage"));
    outer->addWidget(scroll, 1);
    QWidget *page = scroll->widget();
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 8, 24, 24);
    m_animated = new QWidget(page);
    // Keeps the form from stretching across wide windows. With margins of 24 on both sides a 400
    // px page leaves 352 px, below the cap; a 1000 px page would leave 952, so the form stops at
    // 560.
    m_animated->setMaximumWidth(560);
    pageRow->addWidget(m_animated);
    auto *col = new QVBoxLayout(m_animated);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Progress: three segments and the current step's name.
    auto *progress = new QHBoxLayout;
    progress->setSpacing(8);
    // The segments share the width equally. They are appended in step order because showStep()
    // compares their index with m_step.
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QFrame(m_animated);
        segment->setObjectName(QStringLiteral("progressSegment%1").arg(i));
        segment->setFixedHeight(4);
        progress->addWidget(segment, 1);
        m_segments.append(segment);
    }
    col->addLayout(progress);
    col->addSpacing(10);
    m_stepName = new QLabel(m_animated);
    m_stepName->setObjectName(QStringLiteral("stepNameLabel"));
    setThemedStyleSheet(m_stepName, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 13px; font-weight: 600;").arg(cssColor(AppColors::getTextSecondaryColor())); });
    col->addWidget(m_stepName);
    col->addSpacing(20);

    m_firstName = lineEdit(QStringLiteral("firstNameField"), QStringLiteral("Enter your first name"));
    m_lastName = lineEdit(QStringLiteral("lastNameField"), QStringLiteral("Enter your last name"));
    m_restaurantName = lineEdit(QStringLiteral("restaurantNameField"), QStringLiteral("Enter your restaurant name"));
    // The limits are set before the user can type, so overlong names are dealt with at the field
    // and validateCurrentStep() only looks for missing ones.
    TextLimit::apply(m_firstName, FieldLimits::forKey("first_name"));
    TextLimit::apply(m_lastName, FieldLimits::forKey("last_name"));
    TextLimit::apply(m_restaurantName, FieldLimits::forKey("organization_name"));
    // A missing-name message goes as soon as the name is there.
    for (const auto &[field, message] : {std::pair{m_firstName, QStringLiteral("Please enter your first name")},
                                         std::pair{m_restaurantName, QStringLiteral("Please enter your restaurant name")}}) {
        // The message must equal the one validateCurrentStep() shows, because withdraw() compares
        // the texts. Spaces alone do not count as a name, just as in that check.
        connect(field, &QLineEdit::textChanged, this, [this, message](const QString &text) {
            if (!text.trimmed().isEmpty())
                SignInFeedback::withdraw(this, message);
        });
    }
    m_address = new QPlainTextEdit;
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setPlaceholderText(QStringLiteral("Enter complete address"));
    m_address->setFixedHeight(3 * 20 + 16);  // up to three lines
    // Tab moves on to the state field instead of being typed into the address.
    m_address->setTabChangesFocus(true);
    m_state = lineEdit(QStringLiteral("stateField"), QStringLiteral("Enter state"));
    m_pincode = lineEdit(QStringLiteral("pincodeField"), QStringLiteral("Enter pincode"));
    // This only suggests a keyboard to the input method; it does not filter what is typed or
    // pasted.
    m_pincode->setInputMethodHints(Qt::ImhDigitsOnly);
    m_gstNumber = lineEdit(QStringLiteral("gstNumberField"), QStringLiteral("Enter GST number"));
    m_panNumber = lineEdit(QStringLiteral("panNumberField"), QStringLiteral("Enter PAN number"));

    // The steps in one column, only the current one shown, so the column
    // takes the height of the step on screen.
    m_steps = new QWidget(m_animated);
    m_steps->setObjectName(QStringLiteral("onboardingSteps"));
    auto *stepsColumn = new QVBoxLayout(m_steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(0);
    // Each pass builds one page: the heading, the fields of that step, and the info card. The page
    // has no parent until stepsColumn takes it, and its place in m_pages is its step number.
    for (int s = 0; s < 3; ++s) {
        auto *stepPage = new QWidget;
        stepPage->setObjectName(QStringLiteral("onboardingStep%1").arg(s));
        auto *sc = new QVBoxLayout(stepPage);
        sc->setContentsMargins(0, 0, 0, 0);
        sc->setSpacing(16);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(10);
        auto *bar = new QFrame(stepPage);
        bar->setFixedSize(4, 24);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(AppColors::primary())));
        heading->addWidget(bar);
        heading->addWidget(AppIcons::label(kStepIcons[s], 22, ThemeTextRole::Primary, stepPage));
        auto *stepTitle = new QLabel(QString::fromLatin1(kStepNames[s]).toUpper(), stepPage);
        setThemedStyleSheet(stepTitle, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 16px; font-weight: 800; letter-spacing: 0.5px;")
                                     .arg(cssColor(AppColors::getTextPrimaryColor())); });
        heading->addWidget(stepTitle, 1);
        sc->addLayout(heading);
        if (s == 0) {
            sc->addWidget(labelled(QStringLiteral("First Name"), kPerson, m_firstName, stepPage));
            sc->addWidget(labelled(QStringLiteral("Last Name"), kPersonOutline, m_lastName, stepPage));
        } else if (s == 1) {
            sc->addWidget(labelled(QStringLiteral("Restaurant Name"), kStore, m_restaurantName, stepPage));
            sc->addWidget(labelled(QStringLiteral("Address"), kLocation, m_address, stepPage));
            // State and pincode share one row, each taking half the width left after the 12 px
            // gap.
            auto *pair = new QHBoxLayout;
            pair->setSpacing(12);
            pair->addWidget(labelled(QStringLiteral("State"), kMap, m_state, stepPage), 1);
            pair->addWidget(labelled(QStringLiteral("Pincode"), kPin, m_pincode, stepPage), 1);
            sc->addLayout(pair);
        } else {
            sc->addWidget(labelled(QStringLiteral("GST Number (Optional)"), kReceipt, m_gstNumber, stepPage));
            sc->addWidget(labelled(QStringLiteral("PAN Number (Optional)"), kCard, m_panNumber, stepPage));
        }
        auto *info = new QFrame(stepPage);
        info->setObjectName(QStringLiteral("infoCard"));
        info->setStyleSheet(QStringLiteral("QFrame#infoCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(cssColor(AppColors::withOpacity(AppColors::info(), 0.08)),
                                     cssColor(AppColors::withOpacity(AppColors::info(), 0.3))));
        auto *infoRow = new QHBoxLayout(info);
        infoRow->setContentsMargins(14, 12, 14, 12);
        infoRow->setSpacing(10);
        auto *infoIcon = AppIcons::label(AppIcons::info, 20, AppColors::info(), info);
        // The card's border rule must not reach the glyph; its colour stays.
        infoIcon->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(AppColors::info())));
        infoRow->addWidget(infoIcon, 0, Qt::AlignTop);
        auto *infoText = new QLabel(QString::fromLatin1(kStepInfo[s]), info);
        infoText->setObjectName(QStringLiteral("infoText"));
        infoText->setWordWrap(true);
        setThemedStyleSheet(infoText, [=] { return QStringLiteral("color: %1; font-family: Inter; font-size: 13px; background: transparent; border: none;")
                                    .arg(cssColor(AppColors::getTextSecondaryColor())); });
        infoRow->addWidget(infoText, 1);
        sc->addWidget(info);
        // Takes up spare height, so the fields stay together at the top of the page.
        sc->addStretch(1);
        stepsColumn->addWidget(stepPage);
        m_pages.append(stepPage);
    }
    col->addWidget(m_steps);
    col->addSpacing(24);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_back = new QPushButton(QStringLiteral("BACK"), m_animated);
    m_back->setObjectName(QStringLiteral("backStepButton"));
    m_back->setFixedHeight(56);
    m_back->setCursor(Qt::PointingHandCursor);
    // Fixes the arrow to the left of the text, even where the application runs right to left.
    m_back->setLayoutDirection(Qt::LeftToRight);
    followTheme(m_back, QStringLiteral("icon"), [=] { m_back->setIcon(QIcon(AppIcons::pixmap(kArrowBack, 20, AppColors::getTextPrimaryColor(), devicePixelRatioF()))); });
    setThemedStyleSheet(m_back, [=] { return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 12px;"
                                         " font-family: Inter; font-size: 15px; font-weight: 700; letter-spacing: 1px; }")
                              .arg(cssColor(AppColors::getTextPrimaryColor()), cssColor(AppColors::getGlassBorderColor())); });
    // A click carries a bool, which the slot without parameters ignores. The button is hidden on
    // step 0, and previousStep() checks the lower bound as well.
    connect(m_back, &QPushButton::clicked, this, &UserOnboardingScreen::previousStep);
    buttons->addWidget(m_back, 1);
    SignInButton::Look look;
    look.background = AppColors::primary();
    look.busyBackground = AppColors::getSurfaceVariantColor();
    look.busyIndicator = AppColors::getTextPrimaryColor();
    look.height = 56;
    look.indicatorSize = 24;
    m_primary = new SignInButton(QStringLiteral("NEXT"), kArrowForward, look, m_animated);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    connect(m_primary, &QPushButton::clicked, this, &UserOnboardingScreen::primaryAction);
    buttons->addWidget(m_primary, 1);
    col->addLayout(buttons);
    col->addStretch(1);

    // Opening: the content fades in over the first 70 % of a second and the
    // form slides in from the right.
    m_opacity = new QGraphicsOpacityEffect(m_animated);
    // The widget takes ownership of the effect here, and setting another effect, or null, deletes
    // it. m_opacity is therefore valid only while the effect is installed.
    m_animated->setGraphicsEffect(m_opacity);
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // Guards against a value that arrives after the effect has been removed.
        if (m_opacity)
            m_opacity->setOpacity(v.toDouble());
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // Drawing through the effect costs; it is not needed once opaque.
        m_animated->setGraphicsEffect(nullptr);
        // The call above has deleted the effect; without this reset the check in the valueChanged
        // handler would pass on a dangling pointer.
        m_opacity = nullptr;
    });
    // Moves only the left margin of the steps column, from 48 to 0, so the progress bar and the
    // buttons stand still while a step slides in. showStep() starts it.
    m_slide = new QVariantAnimation(this);
    m_slide->setStartValue(48);
    m_slide->setEndValue(0);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_steps->layout()->setContentsMargins(v.toInt(), 0, 0, 0); });

    // Brings pages, labels and buttons into line with step 0 before the fade is prepared; no
    // motion yet.
    showStep(false);
    const int fade = Animations::duration(700);
    if (fade > 0) {
        // Set before the animation starts, so the form is not painted opaque for a moment first.
        m_opacity->setOpacity(0.0);
        m_fade->setDuration(fade);
        m_fade->start();
    } else {
        // With a duration of zero the fade never starts, so its finished handler cannot remove the
        // effect; that is done here instead.
        m_animated->setGraphicsEffect(nullptr);
        m_opacity = nullptr;
    }
    // The second call changes nothing in the content and is made only to start the opening slide.
    showStep(true);
}

// Redraws everything that depends on m_step, which must be within 0 to 2 because it indexes
// kStepNames. Callers change m_step first and then call this. With `animate` false the slide and
// its margin are left as they are.
void UserOnboardingScreen::showStep(bool animate)
{
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == m_step);
    m_stepName->setText(QString::fromLatin1(kStepNames[m_step]));
    const QColor filled = AppColors::primary();
    const QColor empty = AppColors::getSurfaceVariantColor();
    // Segments up to and including the current step are filled: on step 1 the first two carry the
    // primary colour and the third stays empty.
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(i <= m_step ? filled : empty)));
    m_back->setVisible(m_step > 0);
    // Step 2 is the last, where primaryAction() submits instead of moving on, so the label changes
    // with it.
    if (m_step == 2)
        m_primary->setLabel(QStringLiteral("COMPLETE"), kCheck);
    else
        m_primary->setLabel(QStringLiteral("NEXT"), kArrowForward);
    if (animate) {
        const int duration = Animations::duration(600);
        // Starting an animation that is already running has no effect, so it is stopped first. A
        // quick second step change then slides in from 48 again instead of continuing midway.
        m_slide->stop();
        if (duration > 0) {
            m_slide->setDuration(duration);
            m_slide->start();
        } else {
            // A slide stopped midway would leave its margin behind, so the column is put at its
            // resting place directly.
            m_steps->layout()->setContentsMargins(0, 0, 0, 0);
        }
    }
}

// Checks only the step on screen and shows the message for what is missing. Earlier steps were
// checked when the user left them, and the last step has no required field, so it passes. The
// address, state and pincode are not required either.
bool UserOnboardingScreen::validateCurrentStep()
{
    if (m_step == 0) {
        if (m_firstName->text().trimmed().isEmpty()) {
            SignInFeedback::error(this, QStringLiteral("Please enter your first name"));
            return false;
        }
        // The processed names are written back to the fields, so the user sees them on returning
        // to this step and runComplete() later sends them.
        const OnboardingNames::Names names = OnboardingNames::processNames(m_firstName->text(), m_lastName->text());
        m_firstName->setText(names.firstName);
        m_lastName->setText(names.lastName);
        return true;
    }
    if (m_step == 1 && m_restaurantName->text().trimmed().isEmpty()) {
        SignInFeedback::error(this, QStringLiteral("Please enter your restaurant name"));
        return false;
    }
    return true;
}

// Stops at the last step, which keeps m_step a valid index, and stays on the current step when
// validation fails.
void UserOnboardingScreen::nextStep()
{
    if (m_step >= 2 || !validateCurrentStep())
        return;
    ++m_step;
    showStep(true);
}

// Goes back without validating, so an incomplete step never holds the user. The fields keep their
// text because pages are only hidden.
void UserOnboardingScreen::previousStep()
{
    if (m_step <= 0)
        return;
    --m_step;
    showStep(true);
}

// The header arrow walks back through the steps first. From step 2 it takes two clicks to reach
// step 0, and a third leaves the screen; without a navigator that last click does nothing.
void UserOnboardingScreen::backFromHeader()
{
    if (m_step > 0) {
        previousStep();
        return;
    }
    if (Navigator *nav = Navigator::of(this))
        nav->pop();
}

void UserOnboardingScreen::primaryAction()
{
    if (m_step < 2)
        nextStep();
    else
        completeOnboarding();
}

// m_submitting turns away a second call while the first is still waiting, so one registration is
// not sent twice.
void UserOnboardingScreen::completeOnboarding()
{
    if (m_submitting || !validateCurrentStep())
        return;
    // The busy state has to be set before runComplete() is called: the task starts running at once
    // and may finish without ever suspending, for example when there is no session holder. Set
    // afterwards, it would never be cleared.
    m_submitting = true;
    m_primary->setBusy(true);
    // runComplete() shows its own outcome, so there is nothing left to do in the continuation.
    QCoro::connect(runComplete(), this, [] {});
}

// Reads all fields before the first wait, then keeps any exception in `failure` until it is known
// that the screen still exists. Success and failure so share the same clean-up.
QCoro::Task<void> UserOnboardingScreen::runComplete()
{
    // The user may leave while the request is running. After the wait no member may be touched
    // until `self` has been checked.
    QPointer<UserOnboardingScreen> self(this);
    // A local copy, because m_context goes with the screen, while the session check after the wait
    // runs before `self` is tested. It turns null if the session holder is destroyed.
    QPointer<AuthProvider> auth = m_context.auth;
    AuthProvider::Onboarding details;
    // Sent as entered; the session holder leaves out the empty optional values.
    details.address = m_address->toPlainText();
    // No field of the form asks for the country; the member's default, India, is sent.
    details.country = m_country;
    details.firstName = m_firstName->text();
    details.gstNumber = m_gstNumber->text();
    details.lastName = m_lastName->text();
    details.panNumber = m_panNumber->text();
    details.phoneNumber = m_phoneNumber;
    details.pincode = m_pincode->text();
    details.organizationName = m_restaurantName->text();
    details.state = m_state->text();
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing session holder takes the same path to the user as a
        // failed request.
        if (!auth)
            throw AppException(QStringLiteral("Sign-in is not available."));
        co_await auth->completeOnboarding(details);
        // An answer that opened no session is no sign-in: the main screen
        // would run with nobody signed in.
        if (!auth || !auth->isSignedIn())
            throw AppException(kNoSessionMessage);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared for both outcomes, so the form can be submitted again if this screen stays.
    m_submitting = false;
    m_primary->setBusy(false);
    Navigator *nav = Navigator::of(this);
    if (!failure) {
        // An unset factory or a null result leaves this screen in place.
        QWidget *main = m_context.makeMainScreen ? m_context.makeMainScreen() : nullptr;
        if (main && nav) {
            nav->replace(main);
            RouteTransitions::fadeIn(main);
        }
        co_return;
    }
    const QString text = OtpErrorParser::failureText(failure);
    // Matched by its ending, so text put in front of the message does not matter. The user is sent
    // back only while nobody is signed in and there is a screen below to return to.
    if (auth && !auth->isSignedIn() && text.endsWith(kNoSessionMessage) && nav && nav->canPop()) {
        // The restaurant exists now, but the verification behind this
        // registration is used up: the user signs in again from the number.
        nav->pop();
        // Shown on the screen now on top, since this one has just been taken off. From here on
        // only locals are used.
        SignInFeedback::error(nav->top(), text);
        co_return;
    }
    // Any other failure keeps the user on the form with the entries intact, ready to try again.
    SignInFeedback::error(this, text);
}

}  // namespace quorvel
