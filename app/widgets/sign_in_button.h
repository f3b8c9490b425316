#pragma once

#include <QColor>
#include <QPushButton>

#include <optional>

namespace quorvel {

class BusyIndicator;

// The full-width action button of the sign-in screens: a label with an icon
// after it; while busy it turns grey, shows a small progress circle instead
// of its label and ignores taps.
class SignInButton : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        QColor background = Qt::black;
        QColor foreground = Qt::white;
        QColor busyBackground = QColor::fromRgba(0xFFE0E0E0);
        QColor busyIndicator = Qt::black;
        int height = 54;
        int indicatorSize = 20;
        int radius = 12;
    };

    SignInButton(const QString &label, std::optional<char16_t> icon, const Look &look, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setLabel(const QString &label, std::optional<char16_t> icon);
    void setLook(const Look &look);
    QString label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QString m_label;
    std::optional<char16_t> m_icon;
    Look m_look;
    bool m_busy = false;
    BusyIndicator *m_indicator = nullptr;
};

}  // namespace quorvel
