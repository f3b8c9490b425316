#pragma once

#include "app/services/desktop_opener.h"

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
    // Opens the link if it is of the given kind; `askFirst`: only when the
    // desktop has a handler for it.
    void openChecked(const QUrl &url, DesktopOpener::Target kind, const QString &failureText, bool askFirst);
};

}  // namespace quorvel
