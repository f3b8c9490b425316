#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QLabel;
class QSlider;
class QVBoxLayout;

namespace quorvel {

class NotificationService;
class TextToSpeechService;
class ToggleSwitch;

// Notification Settings: the spoken announcements (on or off, language,
// rate, volume, pitch, voice), a try-out of voice and desktop notifications,
// and clearing the notifications on the desktop. Pushed as a full page
// without arguments; the back arrow pops it.
//
// The switches for kinds of notification, sound and vibration live only as
// long as the page; notifications are shown whatever they say.
class NotificationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(QWidget *parent = nullptr);
    NotificationSettingsScreen(TextToSpeechService &speech, NotificationService &notifications, QWidget *parent = nullptr);

    // The text under the language row when Hindi is chosen and no Hindi
    // voice is installed.
    static QString hindiVoiceWarningText();
    // The sentence a voice is tried with: Hindi for a Hindi voice.
    static QString voiceTestSentence(const QString &name, const QString &locale);

    QString languageSubtitle() const;
    bool isHindiWarningVisible() const;
    double speechRate() const { return m_rate; }
    double volume() const { return m_volume; }
    double pitch() const { return m_pitch; }

    QCoro::Task<void> loadNotificationSettings();
    QCoro::Task<void> chooseLanguage(QString code);
    QCoro::Task<void> testTTS();
    QCoro::Task<void> resetToDefaults(bool hindi);
    QCoro::Task<void> showVoiceSelectionDialog();
    QCoro::Task<void> testVoice(QString name, QString locale);
    QCoro::Task<void> selectVoice(QString name, QString locale);
    QCoro::Task<void> testNotifications();
    QCoro::Task<void> clearAllNotifications();

signals:
    void loaded();
    // Speech was set up by the page and the voices it offers are shown.
    void voicesKnown();

private:
    void build();
    void refresh();
    // Sets speech up and shows what it found (the Hindi warning).
    QCoro::Task<void> learnVoices();
    void snack(const QString &text, const QColor &color, int durationMs = 4000);
    QWidget *section(const QString &title);
    QWidget *row(char16_t icon, const QString &title, const QString &subtitle, QWidget *control, QLabel **subtitleOut = nullptr,
                 std::function<void()> onTap = {});
    QWidget *tapRow(char16_t icon, const QString &title, const QString &subtitle, std::function<void()> onTap,
                    QLabel **subtitleOut = nullptr, char16_t trailing = 0xe5cc /* chevron */);
    QWidget *sliderRow(const QString &title, const QString &subtitle, double min, double max, double *value,
                       QCoro::Task<void> (TextToSpeechService::*store)(double), QSlider **sliderOut, QLabel **percentOut);
    void openLanguageDialog();

    TextToSpeechService &m_speech;
    NotificationService &m_notifications;
    QVBoxLayout *m_column = nullptr;

    // Page-only switches.
    bool m_newOrders = true;
    bool m_newItems = true;
    bool m_statusUpdates = false;
    bool m_sound = true;
    bool m_vibration = true;
    ToggleSwitch *m_switches[5] = {};
    // Stored speech settings, shown with these values until the first load.
    bool m_ttsEnabled = true;
    QString m_language = QStringLiteral("en-US");
    double m_rate = 0.5;
    double m_volume = 0.8;
    double m_pitch = 1.0;
    bool m_hindiAvailable = false;

    ToggleSwitch *m_ttsSwitch = nullptr;
    QLabel *m_languageSubtitle = nullptr;
    QWidget *m_hindiWarning = nullptr;
    QSlider *m_rateSlider = nullptr;
    QSlider *m_volumeSlider = nullptr;
    QSlider *m_pitchSlider = nullptr;
    QLabel *m_ratePercent = nullptr;
    QLabel *m_volumePercent = nullptr;
    QLabel *m_pitchPercent = nullptr;
};

}  // namespace quorvel
