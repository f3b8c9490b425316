#pragma once

#include "app/screens/sign_in/sign_in_context.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QPushButton;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace quorvel {

class SignInButton;

// Registers a new restaurant for a verified phone number in three steps
// (personal information, restaurant details, business information) and
// signs in to it; the main screen then replaces this one.
class UserOnboardingScreen : public QWidget {
    Q_OBJECT
public:
    UserOnboardingScreen(SignInContext context, QString phoneNumber, QWidget *parent = nullptr);

    int step() const { return m_step; }
    bool isSubmitting() const { return m_submitting; }
    QString phoneNumber() const { return m_phoneNumber; }

    void nextStep();
    void previousStep();
    // The primary button: the next step, or the submission on the last step.
    void primaryAction();
    void completeOnboarding();

    // The text sent when a submission succeeded but opened no session.
    static const QString kNoSessionMessage;

private:
    bool validateCurrentStep();
    QCoro::Task<void> runComplete();
    void showStep(bool animate);
    void backFromHeader();

    SignInContext m_context;
    QString m_phoneNumber;
    int m_step = 0;
    bool m_submitting = false;
    QString m_country = QStringLiteral("India");

    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QLineEdit *m_restaurantName = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_pincode = nullptr;
    QLineEdit *m_gstNumber = nullptr;
    QLineEdit *m_panNumber = nullptr;

    QList<QWidget *> m_segments;
    QLabel *m_stepName = nullptr;
    QWidget *m_steps = nullptr;
    QList<QWidget *> m_pages;
    QWidget *m_animated = nullptr;
    QPushButton *m_back = nullptr;
    SignInButton *m_primary = nullptr;
    QVariantAnimation *m_slide = nullptr;
    QVariantAnimation *m_fade = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
};

}  // namespace quorvel
