#pragma once

#include "app/screens/sign_in/sign_in_context.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QFrame;
class QLabel;
class QLineEdit;

namespace quorvel {

class SignInButton;

// The first sign-in step: a ten-digit mobile number (shown after a fixed
// "+91") and "SEND OTP", which asks for a one-time code and opens the code
// screen on top of this one. The number is checked only when sending.
class OtpPhoneScreen : public QWidget {
    Q_OBJECT
public:
    explicit OtpPhoneScreen(SignInContext context, QWidget *parent = nullptr);

    QString phoneNumber() const;
    bool isSending() const { return m_sending; }

    // Validates the number and, when valid, asks for a code. Does nothing
    // while a request is under way.
    void sendOtp();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> runSendOtp(QString phone);
    void onTextEdited(const QString &text);
    void showFieldError(const QString &message);
    void setSending(bool sending);
    // The number field's text style, smaller where the field is too narrow
    // to show its whole hint at the full size.
    void fitPhoneField();

    SignInContext m_context;
    QLineEdit *m_phone = nullptr;
    bool m_compactField = false;
    QFrame *m_fieldFrame = nullptr;
    QLabel *m_error = nullptr;
    SignInButton *m_send = nullptr;
    bool m_sending = false;
};

}  // namespace quorvel
