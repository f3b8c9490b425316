#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace quorvel {

// A labelled one-line text field in the application's look: filled with the
// surface-variant colour, 6 px corners, a thin border that turns into the
// primary colour when focused, an optional leading icon and length counter,
// and a validator whose message shows below the field.
class ThemedFormField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString hint;
        std::optional<char16_t> icon;
        int maxLength = 0;  // 0: no limit, no counter
        std::function<std::optional<QString>(const QString &)> validator;
        std::function<void(const QString &)> onChanged;
        bool enabled = true;
        QString initialValue;
        bool digitsOnly = false;  // ASCII digits 0-9 only
    };

    explicit ThemedFormField(const Options &options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    // Runs the validator; shows and returns its message (nothing when valid).
    std::optional<QString> validate();
    QString errorText() const;

private:
    void applyLook(bool error);

    Options m_options;
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_counter = nullptr;
};

}  // namespace quorvel
