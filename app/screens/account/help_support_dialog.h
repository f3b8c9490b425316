#pragma once

#include <QFrame>
#include <QUrl>

#include <functional>

namespace quorvel {

class ModalOverlay;

// "Help & Support": the support telephone, e-mail and web site, and the
// caller's terms, privacy and account-deletion actions. Sends nothing.
class HelpSupportDialog : public QFrame {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // Shows the dialog over `anchor` and returns at once.
    static ModalOverlay *show(QWidget *anchor, Action onDeleteAccount, Action onPrivacyPolicy,
                              Action onTermsAndConditions);

    // The contact rows' actions; a failure shows on the page below.
    void makePhoneCall();
    void sendEmail();
    void openWebsite();

signals:
    void closeRequested(const QString &then);  // "", "terms", "privacy", "delete"

private:
    explicit HelpSupportDialog(QWidget *parent = nullptr);
    void openChecked(const QUrl &url, const QString &failureText, bool askFirst);
};

}  // namespace quorvel
