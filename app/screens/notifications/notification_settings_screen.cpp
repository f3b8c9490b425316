/*
 * Builds the notification settings page and ties its controls to the speech and notification
 * services. Members hold the shown state: build() creates the controls, refresh() copies the
 * members into them, and user changes go back into the members, with the speech values also passed
 * on to the speech service. Stored speech settings are loaded after the page first appears, and
 * the search for voices follows separately because it can take longer. Slow calls are awaited, and
 * the page may be deleted meanwhile; a QPointer taken before the wait tells whether it still
 * exists.
 */
#include "app/screens/notifications/notification_settings_screen.h"

#include "app/services/notification_service.h"
#include "app/services/text_to_speech_service.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_text_styles.h"
#include "app/theme/theme_follow.h"
#include "app/utils/clock.h"
#include "app/utils/log.h"
#include "app/widgets/app_dialog.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/button_text.h"
#include "app/widgets/clickable_card.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar_host.h"
#include "app/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// QSlider works in whole numbers, so each range is cut into 20 equal steps. One step is 0.9 / 20 =
// 0.045 for a range of 0.1 to 1.0, and 1.5 / 20 = 0.075 for 0.5 to 2.0.
constexpr int kSliderSteps = 20;
constexpr char16_t kArrowBack = 0xe5c4;
constexpr char16_t kRestaurant = 0xe56c;
constexpr char16_t kAddCart = 0xe854;
constexpr char16_t kUpdate = 0xe923;
constexpr char16_t kVolumeUp = 0xe050;
constexpr char16_t kVibration = 0xe62d;
constexpr char16_t kRecordVoice = 0xe91f;
constexpr char16_t kLanguage = 0xe894;
constexpr char16_t kPlay = 0xe037;
constexpr char16_t kRestore = 0xe8b3;
constexpr char16_t kFlag = 0xe153;
constexpr char16_t kVoices = 0xe8f4;
constexpr char16_t kNotifications = 0xe7f4;
constexpr char16_t kSettings = 0xe8b8;
constexpr char16_t kClearAll = 0xe0b8;
constexpr char16_t kArrowDropDown = 0xe5c5;

// Maps a value to the nearest slider step; sliderRow() does the reverse. A rate of 0.5 in 0.1 to
// 1.0 gives 0.4 / 0.9 * 20 = 8.9, so step 9. Values outside the range end at step 0 or 20. The
// range must not be empty, as its width is the divisor.
int sliderPosition(double value, double min, double max)
{
    return qBound(0, qRound((value - min) / (max - min) * kSliderSteps), kSliderSteps);
}

// Shows a factor as a whole percentage, so 0.55 becomes "55%" and a pitch of 1.25 becomes "125%".
// Only %1 is a placeholder; the last percent sign is plain text.
QString percent(double value) { return QStringLiteral("%1%").arg(qRound(value * 100)); }

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

}  // namespace

// Uses the application-wide service instances; the other constructor accepts any pair of services.
NotificationSettingsScreen::NotificationSettingsScreen(QWidget *parent)
    : NotificationSettingsScreen(TextToSpeechService::instance(), NotificationService::instance(), parent)
{
}

// The services are kept by reference and not owned, so they must outlive the page. build() has to
// run before refresh(), which writes to the widgets that build() creates.
NotificationSettingsScreen::NotificationSettingsScreen(TextToSpeechService &speech, NotificationService &notifications, QWidget *parent)
    : QWidget(parent), m_speech(speech), m_notifications(notifications)
{
    setObjectName(QStringLiteral("NotificationSettingsScreen"));
    build();
    refresh();
    // The page is drawn with its starting values first; the stored ones follow.
    QTimer::singleShot(0, this, [this] { QCoro::connect(loadNotificationSettings(), this, [] {}); });
}

QString NotificationSettingsScreen::hindiVoiceWarningText()
{
    return QStringLiteral(
        "Hindi text-to-speech is not installed on this computer. The app will use English instead.\n\n"
        "To install Hindi TTS:\n"
        "1. Install the Hindi voice: sudo apt install speech-dispatcher speech-dispatcher-espeak-ng espeak-ng\n"
        "2. After installation, restart the app");
}

// Picks the language of the test sentence from the voice itself, not from the language chosen on
// the page. Both checks ignore case, so a locale of "hi-IN" or a voice named "Hindi Male" gets the
// Hindi sentence, and "en-US" with the name "Alex" gets the English one.
QString NotificationSettingsScreen::voiceTestSentence(const QString &name, const QString &locale)
{
    if (locale.toLower().contains(QStringLiteral("hi")) || name.toLower().contains(QStringLiteral("hindi")))
        return QString::fromUtf8("नमस्ते, यह हिंदी आवाज़ का परीक्षण है। नया ऑर्डर आया है।");
    return QStringLiteral("Hello, this is a test of the English voice. New order received.");
}

// Looks up the label of the current language code. An unknown code shows the first language of the
// list, and an empty list shows "English", so the row is never left without a subtitle.
QString NotificationSettingsScreen::languageSubtitle() const
{
    const auto languages = TTSSettingsService::getAvailableLanguages();
    for (const auto &[code, label] : languages) {
        if (code == m_language)
            return label;
    }
    return languages.isEmpty() ? QStringLiteral("English") : languages.first().second;
}

// Both conditions are needed: a missing Hindi voice matters only while Hindi is selected. With
// "en-US" selected the warning stays hidden whatever m_hindiAvailable says, which is why
// chooseLanguage() updates that flag for Hindi only.
bool NotificationSettingsScreen::isHindiWarningVisible() const
{
    return m_language == QStringLiteral("hi-IN") && !m_hindiAvailable;
}

// ---- layout

void NotificationSettingsScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("appBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 16, 8);
    // An icon button: the theme draws it without a filled background, in the text colour.
    auto *back = new QToolButton;
    back->setObjectName(QStringLiteral("back"));
    applyThemeColor(back, QStringLiteral("icon"), ThemeTextRole::Primary,
                    [back](const QColor &c) { back->setIcon(QIcon(AppIcons::pixmap(kArrowBack, 24, c))); });
    back->setIconSize(QSize(24, 24));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        // The navigator is looked up at click time, as the page has no parent chain to search
        // while it is still being built. Without a navigator the click does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->pop();
    });
    barLayout->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Notification Settings"));
    AppTextStyles::heading3().applyTo(title);
    barLayout->addWidget(title, 1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea;
    // Lets the page follow the width of the window, so that subtitles wrap, while its height can
    // still exceed the view and scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(16, 8, 16, 24);
    m_column->setSpacing(8);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    struct PageSwitch {
        char16_t icon;
        const char *title;
        const char *subtitle;
        bool *value;
    };
    // The position in this table is also the index in m_switches, and refresh() lists the same
    // members in the same order. A new or moved entry must be changed in both places, along with
    // the loop bounds and the indexes at which the headings are inserted.
    const PageSwitch types[] = {
        {kRestaurant, "New Orders", "Get notified when new orders are placed", &m_newOrders},
        {kAddCart, "New Items", "Get notified when items are added to existing orders", &m_newItems},
        {kUpdate, "Status Updates", "Get notified when order status changes", &m_statusUpdates},
        {kVolumeUp, "Sound", "Play sound for notifications", &m_sound},
        {kVibration, "Vibration", "Vibrate for notifications", &m_vibration},
    };
    for (int i = 0; i < 5; ++i) {
        if (i == 0)
            m_column->addWidget(section(QStringLiteral("Notification Types")));
        // Entries 0 to 2 stand under the first heading, and entries 3 and 4, Sound and Vibration,
        // under this one.
        if (i == 3)
            m_column->addWidget(section(QStringLiteral("Notification Preferences")));
        auto *toggle = new ToggleSwitch;
        // The pointer is copied out of the table because the lambda outlives this local array. It
        // points to a member of the page, and the connection ends with the page, so it stays valid
        // for as long as it can be used.
        bool *value = types[i].value;
        connect(toggle, &QAbstractButton::toggled, this, [value](bool on) { *value = on; });
        m_switches[i] = toggle;
        m_column->addWidget(row(types[i].icon, QString::fromUtf8(types[i].title), QString::fromUtf8(types[i].subtitle), toggle));
    }

    m_column->addWidget(section(QStringLiteral("Voice Announcements (TTS)")));
    m_ttsSwitch = new ToggleSwitch;
    m_ttsSwitch->setObjectName(QStringLiteral("ttsEnabled"));
    connect(m_ttsSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        m_ttsEnabled = on;
        // Unlike the five switches above, which only change a member, this one also hands the
        // value to the speech service. That is why refresh() has to silence it.
        QCoro::connect(m_speech.setEnabled(on), this, [] {});
    });
    m_column->addWidget(row(kRecordVoice, QStringLiteral("Enable Voice Announcements"),
                            QStringLiteral("Announce new orders and items with voice"), m_ttsSwitch));
    // The subtitle starts empty; refresh() fills it through m_languageSubtitle, which this call
    // sets.
    m_column->addWidget(tapRow(kLanguage, QStringLiteral("Language"), QString(), [this] { openLanguageDialog(); },
                               &m_languageSubtitle, kArrowDropDown));

    // The box is always built and only shown or hidden later, so a change of language or voices
    // needs no new layout.
    m_hindiWarning = new QFrame;
    m_hindiWarning->setObjectName(QStringLiteral("hindiWarning"));
    auto *warningLayout = new QHBoxLayout(m_hindiWarning);
    warningLayout->addWidget(AppIcons::label(AppIcons::warning, 24, AppColors::warning()), 0, Qt::AlignTop);
    auto *warningTexts = new QVBoxLayout;
    auto *warningTitle = new QLabel(QStringLiteral("Hindi TTS Voice Not Available"));
    // The warning's box is light in both themes: its texts are dark.
    AppTextStyles::button().withColor(AppColors::getTextPrimaryColor(Brightness::Light)).applyTo(warningTitle);
    auto *warningBody = new QLabel(hindiVoiceWarningText());
    warningBody->setWordWrap(true);
    warningBody->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTextStyles::caption().withColor(AppColors::getTextSecondaryColor(Brightness::Light)).applyTo(warningBody);
    warningTexts->addWidget(warningTitle);
    warningTexts->addWidget(warningBody);
    warningLayout->addLayout(warningTexts, 1);
    // The #hindiWarning selector keeps the background and rounded corners on the frame itself and
    // away from the labels inside it. It must match the object name set above.
    m_hindiWarning->setStyleSheet(QStringLiteral("#hindiWarning { background: %1; border-radius: 12px; }")
                                      .arg(AppColors::lightVariantOf(AppColors::warning()).name(QColor::HexArgb)));
    m_column->addWidget(m_hindiWarning);

    // The limits given to these three calls appear again in refresh(). If the two differ, a stored
    // value is shown at the wrong slider position.
    m_column->addWidget(sliderRow(QStringLiteral("Speech Rate"), QStringLiteral("Adjust how fast the voice speaks"), 0.1, 1.0, &m_rate,
                                  &TextToSpeechService::setSpeechRate, &m_rateSlider, &m_ratePercent));
    m_column->addWidget(sliderRow(QStringLiteral("Volume"), QStringLiteral("Adjust voice volume"), 0.1, 1.0, &m_volume,
                                  &TextToSpeechService::setVolume, &m_volumeSlider, &m_volumePercent));
    m_column->addWidget(sliderRow(QStringLiteral("Pitch"), QStringLiteral("Adjust voice pitch"), 0.5, 2.0, &m_pitch,
                                  &TextToSpeechService::setPitch, &m_pitchSlider, &m_pitchPercent));
    m_column->addWidget(tapRow(kPlay, QStringLiteral("Test Voice Announcement"), QStringLiteral("Test the current voice settings"),
                               [this] { QCoro::connect(testTTS(), this, [] {}); }));
    m_column->addWidget(tapRow(kRestore, QStringLiteral("Reset to Default Settings"), QStringLiteral("Reset all TTS settings to default values"),
                               [this] { QCoro::connect(resetToDefaults(false), this, [] {}); }));
    m_column->addWidget(tapRow(kFlag, QStringLiteral("Set Hindi Defaults"), QStringLiteral("Set optimized settings for Indian Hindi voice"),
                               [this] { QCoro::connect(resetToDefaults(true), this, [] {}); }));
    m_column->addWidget(tapRow(kVoices, QStringLiteral("Check Available Voices"), QStringLiteral("View and select from available TTS voices"),
                               [this] { QCoro::connect(showVoiceSelectionDialog(), this, [] {}); }));

    m_column->addWidget(section(QStringLiteral("Actions")));
    m_column->addWidget(tapRow(kNotifications, QStringLiteral("Test Notifications"), QStringLiteral("Send a test notification to verify settings"),
                               [this] { QCoro::connect(testNotifications(), this, [] {}); }));
    // The desktop has no per-application notification page to open.
    m_column->addWidget(tapRow(kSettings, QStringLiteral("Open System Settings"), QStringLiteral("Open device notification settings"), [] {}));
    m_column->addWidget(tapRow(kClearAll, QStringLiteral("Clear All Notifications"), QStringLiteral("Clear all pending notifications"),
                               [this] { QCoro::connect(clearAllNotifications(), this, [] {}); }));
    // Takes up spare height at the end, so that on a tall window the rows stay together at the
    // top.
    m_column->addStretch();
}

QWidget *NotificationSettingsScreen::section(const QString &title)
{
    auto *label = new QLabel(title);
    label->setContentsMargins(4, 16, 0, 4);
    AppTextStyles::heading4().applyTo(label);
    return label;
}

// Builds one settings line: icon, title with subtitle, and an optional control at the right. With
// an onTap the card is clickable as a whole; with an empty one it is a plain frame, so that only
// its control reacts. subtitleOut hands back the subtitle label for rows whose text changes later;
// both it and control may be null.
QWidget *NotificationSettingsScreen::row(char16_t icon, const QString &title, const QString &subtitle, QWidget *control,
                                         QLabel **subtitleOut, std::function<void()> onTap)
{
    QFrame *card = nullptr;
    if (onTap) {
        // The whole row answers a click, not only its trailing symbol.
        auto *tappable = new ClickableCard;
        tappable->onClick = std::move(onTap);
        tappable->setCursor(Qt::PointingHandCursor);
        card = tappable;
    } else {
        card = new QFrame;
    }
    card->setProperty("card", true);
    card->setObjectName(QStringLiteral("settingsRow"));
    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *iconLabel = AppIcons::label(icon, 22, AppColors::primary());
    iconLabel->setFixedSize(36, 36);
    iconLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(iconLabel);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    AppTextStyles::button().applyTo(titleLabel);
    auto *subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setWordWrap(true);
    AppTextStyles::caption().applyTo(subtitleLabel);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    if (control)
        layout->addWidget(control);
    if (subtitleOut)
        *subtitleOut = subtitleLabel;
    return card;
}

// Builds a row that runs one action from two places: the card and the trailing icon button.
// QPushButton accepts its own mouse events, so a click on the icon is handled by the button and
// does not travel on to the card. onTap must be set, because the button calls it without a test.
QWidget *NotificationSettingsScreen::tapRow(char16_t icon, const QString &title, const QString &subtitle, std::function<void()> onTap,
                                            QLabel **subtitleOut, char16_t trailing)
{
    auto *button = new QPushButton;
    button->setObjectName(title);
    button->setFlat(true);
    button->setProperty("iconButton", true);
    applyThemeColor(button, QStringLiteral("icon"), ThemeTextRole::Secondary,
                    [button, trailing](const QColor &c) { button->setIcon(QIcon(AppIcons::pixmap(trailing, 20, c))); });
    button->setToolTip(title);
    connect(button, &QPushButton::clicked, this, [onTap] { onTap(); });
    // The button's lambda already has its own copy of the action, so the original can be moved
    // into the card. This has to stay the last use of onTap.
    return row(icon, title, subtitle, button, subtitleOut, std::move(onTap));
}

// Builds a slider whose moves update the member behind value, the percentage label and the speech
// service, in that order. store is the service's setter, passed as a member pointer so that rate,
// volume and pitch can share this code. The slider and label are handed back because refresh()
// sets them without going through the signal.
QWidget *NotificationSettingsScreen::sliderRow(const QString &title, const QString &subtitle, double min, double max, double *value,
                                               QCoro::Task<void> (TextToSpeechService::*store)(double), QSlider **sliderOut,
                                               QLabel **percentOut)
{
    auto *card = new QFrame;
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *top = new QHBoxLayout;
    auto *titleLabel = new QLabel(title);
    AppTextStyles::button().applyTo(titleLabel);
    auto *percentLabel = new QLabel;
    percentLabel->setObjectName(title + QStringLiteral(" percent"));
    AppTextStyles::button().applyTo(percentLabel);
    top->addWidget(titleLabel);
    top->addStretch();
    top->addWidget(percentLabel);
    layout->addLayout(top);
    auto *subtitleLabel = new QLabel(subtitle);
    AppTextStyles::caption().applyTo(subtitleLabel);
    layout->addWidget(subtitleLabel);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(title);
    // The range is set before the signal is connected, so nothing done during setup can reach the
    // service.
    slider->setRange(0, kSliderSteps);
    layout->addWidget(slider);
    // Runs for each step while the handle is dragged, not only on release. At step 10 a range of
    // 0.5 to 2.0 gives 0.5 + 1.5 * 10 / 20 = 1.25, shown as 125%. The product is a double before
    // the division, so no fraction is lost.
    connect(slider, &QSlider::valueChanged, this, [this, value, min, max, store, percentLabel](int position) {
        *value = min + (max - min) * position / kSliderSteps;
        percentLabel->setText(percent(*value));
        QCoro::connect((m_speech.*store)(*value), this, [] {});
    });
    *sliderOut = slider;
    *percentOut = percentLabel;
    return card;
}

// Shows the state without storing anything: the sliders' signals are held
// back while they are moved to the stored values.
void NotificationSettingsScreen::refresh()
{
    // The values are copied first. setChecked() may emit toggled, whose handler writes the same
    // value back to the member, so these switches need no blocker.
    const bool pageSwitches[] = {m_newOrders, m_newItems, m_statusUpdates, m_sound, m_vibration};
    for (int i = 0; i < 5; ++i)
        m_switches[i]->setChecked(pageSwitches[i]);
    {
        // Without the blocker, showing a loaded value would call setEnabled() on the service as if
        // the user had flipped the switch.
        const QSignalBlocker block(m_ttsSwitch);
        m_ttsSwitch->setChecked(m_ttsEnabled);
    }
    m_languageSubtitle->setText(languageSubtitle());
    m_hindiWarning->setVisible(isHindiWarningVisible());
    // The ranges here repeat those given to sliderRow() in build() and must stay equal to them.
    const struct {
        QSlider *slider;
        QLabel *label;
        double value, min, max;
    } sliders[] = {{m_rateSlider, m_ratePercent, m_rate, 0.1, 1.0},
                   {m_volumeSlider, m_volumePercent, m_volume, 0.1, 1.0},
                   {m_pitchSlider, m_pitchPercent, m_pitch, 0.5, 2.0}};
    for (const auto &s : sliders) {
        const QSignalBlocker block(s.slider);
        s.slider->setValue(sliderPosition(s.value, s.min, s.max));
        // With its signal blocked the slider does not update the label, so it is set here. It
        // shows the exact value rather than the step: a rate of 0.5 rests on step 9, which stands
        // for 0.505, yet the label reads 50%.
        s.label->setText(percent(s.value));
    }
}

// The text is logged first, so the message is kept even when the page is not inside a snack bar
// host and nothing can be shown.
void NotificationSettingsScreen::snack(const QString &text, const QColor &color, int durationMs)
{
    log::plain(text);
    if (SnackBarHost *host = SnackBarHost::of(this)) {
        SnackBar bar;
        bar.message = text;
        bar.background = color;
        bar.durationMs = durationMs;
        host->show(bar);
    }
}

// ---- operations

QCoro::Task<void> NotificationSettingsScreen::loadNotificationSettings()
{
    // The page can be closed during the wait. The QPointer then turns null, and leaving at once
    // avoids touching members that no longer exist.
    QPointer<NotificationSettingsScreen> self(this);
    co_await m_speech.loadSettings();
    if (!self)
        co_return;
    // Which voices there are is known once they are listed; until then no
    // warning is shown.
    m_hindiAvailable = true;
    // These five take fixed values on every load, with status updates off and the rest on; only
    // the speech values below are read from the settings.
    m_newOrders = m_newItems = m_sound = m_vibration = true;
    m_statusUpdates = false;
    const TTSSettingsService &settings = m_speech.settings();
    m_ttsEnabled = settings.getTtsEnabled();
    m_language = settings.getTtsLanguage();
    m_rate = settings.getTtsSpeechRate();
    m_volume = settings.getTtsVolume();
    m_pitch = settings.getTtsPitch();
    refresh();
    emit loaded();
    // Started but not awaited, so that loaded() and a caller waiting for this load are not held up
    // by the voice search. voicesKnown() reports the end of that search.
    QCoro::connect(learnVoices(), this, [] {});
}

QCoro::Task<void> NotificationSettingsScreen::learnVoices()
{
    // Speech is set up and the voices listed on other threads while the page
    // is in use; it may find no Hindi voice and fall back to English, or no
    // speech at all.
    QPointer<NotificationSettingsScreen> self(this);
    co_await m_speech.initialize();
    if (!self)
        co_return;
    // The settings are read only after this wait, since the choice of voice may change the
    // language.
    co_await m_speech.voiceChosen();
    if (!self)
        co_return;
    // Stays false when speech could not be set up, so a page still set to Hindi then shows the
    // warning.
    bool hindi = false;
    if (m_speech.isInitialized()) {
        hindi = co_await m_speech.isHindiVoiceAvailable();
        if (!self)
            co_return;
    }
    const TTSSettingsService &settings = m_speech.settings();
    m_hindiAvailable = hindi;
    m_language = settings.getTtsLanguage();
    m_languageSubtitle->setText(languageSubtitle());
    m_hindiWarning->setVisible(isHindiWarningVisible());
    emit voicesKnown();
}

void NotificationSettingsScreen::openLanguageDialog()
{
    AppDialog::Spec spec;
    spec.title = QStringLiteral("Select Language");
    // Each button carries its language code as the result; the current language is marked with a
    // tick and by the last field.
    for (const auto &[code, label] : TTSSettingsService::getAvailableLanguages())
        spec.buttons.push_back({code == m_language ? QStringLiteral("✓ ") + label : label, code, std::nullopt, code == m_language});
    // An empty QVariant is the result for Cancel, and the callback below ignores null results, so
    // cancelling changes nothing.
    spec.buttons.push_back({QStringLiteral("Cancel"), QVariant(), std::nullopt, false});
    // The callback runs when the dialog is answered, by which time the page may be gone, so it
    // holds a QPointer instead of a bare this.
    QPointer<NotificationSettingsScreen> self(this);
    AppDialog::show(this, spec, [self](const QVariant &result) {
        if (self && !result.isNull())
            QCoro::connect(self->chooseLanguage(result.toString()), self.data(), [] {});
    });
}

// Only Hindi needs to know about voices before the page changes, so that the warning is right as
// soon as the new language is shown. Other languages skip that wait. The code is taken by value
// because a coroutine's reference parameter could dangle after the first suspension.
QCoro::Task<void> NotificationSettingsScreen::chooseLanguage(QString code)
{
    QPointer<NotificationSettingsScreen> self(this);
    if (code == QStringLiteral("hi-IN")) {
        co_await m_speech.initialize();
        if (!self)
            co_return;
        const bool hindi = co_await m_speech.isHindiVoiceAvailable();
        if (!self)
            co_return;
        m_hindiAvailable = hindi;
    }
    m_language = code;
    m_languageSubtitle->setText(languageSubtitle());
    m_hindiWarning->setVisible(isHindiWarningVisible());
    // The page is already up to date here and nothing of it is used after this wait, so no further
    // check of self is needed.
    co_await m_speech.setLanguage(code);
}

QCoro::Task<void> NotificationSettingsScreen::testTTS()
{
    QPointer<NotificationSettingsScreen> self(this);
    co_await m_speech.testTTS();
    if (self)
        snack(QStringLiteral("Testing voice announcement..."), AppColors::info());
}

// Serves both reset rows; hindi selects the service call and the wording of the message. The
// service reports failure by returning false, and the page then keeps the values it was showing.
QCoro::Task<void> NotificationSettingsScreen::resetToDefaults(bool hindi)
{
    QPointer<NotificationSettingsScreen> self(this);
    bool ok = false;
    ok = hindi ? co_await m_speech.resetToHindiDefaults() : co_await m_speech.resetToDefaults();
    if (!self)
        co_return;
    if (!ok) {
        snack(hindi ? QStringLiteral("Failed to set Hindi defaults") : QStringLiteral("Failed to reset TTS settings"), AppColors::error());
        co_return;
    }
    // Reads the new values back from the settings so that the switch, language and sliders show
    // them. This waits as well, so self is checked again before the message.
    co_await loadNotificationSettings();
    if (self)
        snack(hindi ? QStringLiteral("TTS settings set to Hindi defaults") : QStringLiteral("TTS settings reset to defaults"),
              AppColors::success());
}

// Lists the installed voices in a modal card with a select and a play button for each. Speech is
// initialized first, because the list is requested from the service. An empty list gives only a
// message and opens no dialog.
QCoro::Task<void> NotificationSettingsScreen::showVoiceSelectionDialog()
{
    QPointer<NotificationSettingsScreen> self(this);
    co_await m_speech.initialize();
    if (!self)
        co_return;
    const QList<SpeechVoice> voices = co_await m_speech.getAvailableVoices();
    if (!self)
        co_return;
    if (voices.isEmpty()) {
        snack(QStringLiteral("No voices available"), AppColors::warning());
        co_return;
    }
    auto *card = new QFrame;
    card->setProperty("card", true);
    card->setObjectName(QStringLiteral("voiceDialog"));
    auto *layout = new QVBoxLayout(card);
    auto *title = new QLabel(QStringLiteral("Available TTS Voices"));
    AppTextStyles::heading3().applyTo(title);
    layout->addWidget(title);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(400);
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    // The buttons are connected before the overlay exists, so they share this holder, which is
    // filled on the last line. It turns null once the overlay is destroyed, which makes the close
    // calls below harmless by then.
    auto overlay = std::make_shared<QPointer<ModalOverlay>>();
    for (const auto &voice : voices) {
        // name and locale are for display and object names only. The click handlers pass on the
        // voice's own fields, so a placeholder such as "Unknown" never reaches the service as a
        // voice name.
        const QString name = voice.name.isEmpty() ? QStringLiteral("Unknown") : voice.name;
        const QString locale = voice.locale.isEmpty() ? QStringLiteral("Default") : voice.locale;
        const QString lowerLocale = voice.locale.toLower();
        // Accepts both spellings of the locale, so "hi-IN" and "hi_IN" match after lower-casing,
        // and also a voice with "india" in its name. The result only affects the bold text and the
        // badge.
        const bool indian = lowerLocale.contains(QStringLiteral("hi-in")) || lowerLocale.contains(QStringLiteral("hi_in"))
                         || voice.name.toLower().contains(QStringLiteral("india"));
        auto *rowWidget = new QWidget;
        auto *rowLayout = new QHBoxLayout(rowWidget);
        auto *select = new QPushButton(literalButtonText(name + QStringLiteral("\n") + locale));
        select->setObjectName(QStringLiteral("voice:") + name);
        select->setFlat(true);
        select->setProperty("iconButton", true);
        setThemedStyleSheet(select, [indian] {
            return QStringLiteral("text-align: left; color: %1;%2")
                .arg(AppColors::getTextPrimaryColor().name(), indian ? QStringLiteral(" font-weight: bold;") : QString());
        });
        // The voice is captured by value, since the list it comes from is gone when this function
        // ends. The dialog is closed before the voice is set, so the message appears on the page
        // without the dialog over it.
        connect(select, &QPushButton::clicked, this, [this, overlay, voice] {
            if (*overlay)
                (*overlay)->close();
            QCoro::connect(selectVoice(voice.name, voice.locale), this, [] {});
        });
        rowLayout->addWidget(select, 1);
        auto *badge = new QLabel(indian ? QStringLiteral("Indian") : QStringLiteral("Select"));
        badge->setObjectName(QStringLiteral("badge"));
        badge->setStyleSheet(QStringLiteral("color: %1;").arg((indian ? AppColors::success() : AppColors::info()).name()));
        rowLayout->addWidget(badge);
        auto *play = new QPushButton;
        play->setObjectName(QStringLiteral("play:") + name);
        play->setToolTip(QStringLiteral("Test Voice"));
        play->setIcon(QIcon(AppIcons::pixmap(kPlay, 20, AppColors::primary())));
        // Leaves the dialog open, so that several voices can be tried before one is selected.
        connect(play, &QPushButton::clicked, this, [this, voice] { QCoro::connect(testVoice(voice.name, voice.locale), this, [] {}); });
        rowLayout->addWidget(play);
        listLayout->addWidget(rowWidget);
    }
    listLayout->addStretch();
    scroll->setWidget(list);
    layout->addWidget(scroll);
    auto *close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, [overlay] {
        if (*overlay)
            (*overlay)->close();
    });
    layout->addWidget(close, 0, Qt::AlignRight);
    *overlay = ModalOverlay::open(this, card, ModalOverlay::Options{});
}

// Nothing is awaited here, so the body runs to its end within the call and the page needs no
// QPointer. The co_return is what makes the function a coroutine and so lets it return a Task.
QCoro::Task<void> NotificationSettingsScreen::selectVoice(QString name, QString locale)
{
    if (m_speech.setSpecificVoice(name, locale))
        snack(QStringLiteral("Voice set to: ") + name, AppColors::info());
    else
        snack(QStringLiteral("Failed to set voice: ") + name, AppColors::error());
    co_return;
}

QCoro::Task<void> NotificationSettingsScreen::testVoice(QString name, QString locale)
{
    QPointer<NotificationSettingsScreen> self(this);
    // The sentence is chosen to suit the voice being tried, so a Hindi voice is not given English
    // text even when the page is set to English.
    co_await m_speech.testVoice(name, locale, voiceTestSentence(name, locale));
    if (self)
        snack(QStringLiteral("Testing voice: ") + name, AppColors::success(), 2000);
}

// Sends a made-up order through the same newOrder() call of the service, followed by the service's
// own test. The order is a local of the coroutine and therefore lives until both calls have
// finished.
QCoro::Task<void> NotificationSettingsScreen::testNotifications()
{
    Order order;
    order.id = 999;
    order.orderNumber = 999;
    order.organizationId = 1;
    order.userName = QStringLiteral("Test Customer");
    order.tableId = 5;
    order.status = QStringLiteral("placed");
    // The sample amounts agree with each other: one burger at 150 gives the total of 150, and 15
    // of tax makes the final 165.
    order.totalAmount = 150;
    order.taxAmount = 15;
    order.finalAmount = 165;
    order.createdOn = order.updatedOn = Clock::current().now();
    OrderItem item;
    item.id = 1;
    item.orderId = 999;
    item.productId = 1;
    item.productName = QStringLiteral("Test Burger");
    item.quantity = 1;
    item.unitPrice = 150;
    item.gst = 5;
    item.lineTotal = 150;
    item.notes = QStringLiteral("Test item");
    item.createdOn = item.updatedOn = order.createdOn;
    order.items.push_back(item);
    QPointer<NotificationSettingsScreen> self(this);
    try {
        co_await m_notifications.newOrder(order);
        co_await m_notifications.testIOSNotifications();
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Test notification failed: ") + describe(e));
        co_return;
    }
    if (self)
        snack(QStringLiteral("Test notifications sent! Check your device."), AppColors::success());
}

// The message is shown only after the service has finished without throwing; a failure goes to the
// log and leaves the page as it was.
QCoro::Task<void> NotificationSettingsScreen::clearAllNotifications()
{
    QPointer<NotificationSettingsScreen> self(this);
    try {
        co_await m_notifications.cancelAllNotifications();
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Clearing notifications failed: ") + describe(e));
        co_return;
    }
    if (self)
        snack(QStringLiteral("All notifications cleared"), AppColors::info());
}

}  // namespace quorvel
