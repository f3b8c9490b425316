#pragma once

#include "app/screens/sign_in/sign_in_context.h"
#include "app/utils/json.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QKeyEvent;

namespace quorvel {

class BusyIndicator;
class SignInButton;

// The second sign-in step: six one-digit boxes for the code sent to the
// phone, "VERIFY OTP" and a resend link that reacts once per 30-second
// countdown. A phone without organizations goes on to the onboarding of a
// new restaurant; otherwise a sheet lists the phone's organizations and the
// chosen one is signed in to, which opens the main screen.
class OtpVerificationScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCodeLength = 6;
    static constexpr int kResendSeconds = 30;

    OtpVerificationScreen(SignInContext context, QString phoneNumber, QWidget *parent = nullptr);

    QString phoneNumber() const { return m_phoneNumber; }
    QString code() const;
    bool isVerifying() const { return m_verifying; }
    bool isResending() const { return m_resending; }
    int countdown() const { return m_countdown; }
    QLineEdit *box(int index) const { return m_boxes.value(index); }

    // Tests: the length of one countdown step (1000 ms normally).
    void setCountdownStepMs(int ms) { m_stepMs = ms; }

    void verifyOtp();
    void resendOtp();
    void goBack();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> runVerify(QString code);
    QCoro::Task<void> showOrganizationSelector(Json organizations);
    QCoro::Task<void> runResend();
    void startResendCountdown();
    void onOtpChanged(int index, const QString &text);
    bool onOtpKeyEvent(int index, QKeyEvent *event);
    void setBox(int index, const QString &digit);
    void clearBoxes();
    void setVerifying(bool verifying);
    void refreshResend();

    SignInContext m_context;
    QString m_phoneNumber;
    QList<QLineEdit *> m_boxes;
    QStringList m_values;  // what each box holds, as this screen last set it
    SignInButton *m_verify = nullptr;
    QPushButton *m_resend = nullptr;
    BusyIndicator *m_resendBusy = nullptr;
    bool m_verifying = false;
    bool m_resending = false;
    bool m_focusedOnce = false;
    int m_countdown = kResendSeconds;
    int m_stepMs = 1000;
};

}  // namespace quorvel
