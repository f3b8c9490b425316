/*
 * Runs the real application inside a test process against a local back end and a Firestore
 * emulator, and drives it through synthetic mouse and key events. TourSession::start() seeds data,
 * points the program at the back end through environment variables, mounts the root view in a host
 * window through TourEngine, and signs in screen by screen. The other methods then find widgets,
 * click, type and take screenshots, working on the topmost overlay when one is open and on the
 * window otherwise. Nothing runs in the background: progress comes from settle() and waitFor().
 * The back-end port and the preference store are shared by all sessions of a process.
 */
#include "tests/tour/tour_session.h"

#include "app/api/api_client.h"
#include "app/providers/theme_provider.h"
#include "app/root_view.h"
#include "app/screens/main_screen.h"
#include "app/screens/sign_in/otp_phone_screen.h"
#include "app/screens/sign_in/otp_verification_screen.h"
#include "app/screens/sign_in/user_onboarding_screen.h"
#include "app/startup_sequence.h"
#include "app/theme/app_theme.h"
#include "app/utils/storage_manager.h"
#include <QCoro/QCoroTask>
#include "app/widgets/animations.h"
#include "app/widgets/modal_overlay.h"
#include "app/widgets/navigator.h"
#include "app/widgets/organization_selector_content.h"
#include "engine/engine_api.h"
#include "engine/plugin_names.h"
#include "engine/plugin_registry.h"
#include "engine/system_appearance.h"
#include "host/plugins/firestore/firestore_document_database.h"
#include "tests/shell/wait.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quorvel::test {

// The engine as the host gives it to the application: the document database
// plug-in is the real client, pointed at the emulator by the environment.
class TourEngine final : public EngineApi {
public:
    // The appearance object gets a D-Bus connection by a name that is not opened here, which Qt
    // treats as disconnected, so it is not tied to the desktop's session bus.
    explicit TourEngine(QWidget *hostWindow) : m_host(hostWindow), m_appearance(QDBusConnection(QStringLiteral("none")))
    {
        m_plugins.registrarFor(QString::fromLatin1(plugin_names::kDocumentDatabase))
            .publish(std::make_shared<firestore::FirestoreDocumentDatabase>());
    }
    PluginRegistry &plugins() override { return m_plugins; }
    const std::vector<std::string> &entryArguments() const override { return m_args; }
    QString assetsPath() const override { return {}; }
    // The host needs a layout before this is called, which is why start() builds the window first.
    // Adding the root to the layout makes it a child of the window, so the window owns it and
    // view() becomes null once the window is deleted.
    void mountRoot(QWidget *root) override
    {
        m_host->layout()->addWidget(root);
        m_root = root;
    }
    QWidget *view() const override { return m_root; }
    SystemAppearance &appearance() override { return m_appearance; }
    QString productName() const override { return QStringLiteral("Quorvel"); }
    QString productVersion() const override { return QStringLiteral("1.0.18+57"); }

private:
    // Not owned. The session deletes the window before the engine, so mountRoot() must not be
    // called during that teardown.
    QWidget *m_host;
    QPointer<QWidget> m_root;
    PluginRegistry m_plugins;
    std::vector<std::string> m_args;
    SystemAppearance m_appearance;
};

namespace {

const QString kOwnerPhone = QStringLiteral("9876543210");
// The back end must not know this number: a newcomer's start() expects the onboarding screen after
// the code and fails if another screen comes up.
const QString kNewcomerPhone = QStringLiteral("9988776655");

// Returns the text as the user reads it, without mnemonic marks. A doubled ampersand is parked as
// \x01 while the single ones are removed, so "Save && &Print" becomes "Save & Print". Widgets that
// are neither label nor button give an empty string.
QString shownText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return {};
}

// The program's back-end client is made once per process, with the address
// of the first session's back end: every later session of the process starts
// its own fresh back end on that same port, so that a test binary runs whole.
int &sessionPort()
{
    // Stays 0 until a session's back end has come up, then keeps that port for the rest of the
    // process.
    static int port = 0;
    return port;
}

LocalBackendOptions sessionBackendOptions()
{
    LocalBackendOptions options;
    options.port = sessionPort();
    return options;
}

}  // namespace

// The back end starts in the initializer list, so the shared port is read before the body can
// record it. Only a running back end is recorded, so a failed start leaves 0 in place and the next
// session can still set the port.
TourSession::TourSession(QSize windowSize, bool dark, QString caseName, bool newcomer)
    : m_size(windowSize), m_dark(dark), m_newcomer(newcomer), m_case(std::move(caseName)),
      m_backend(sessionBackendOptions())
{
    if (m_backend.isRunning() && sessionPort() == 0)
        sessionPort() = QUrl(m_backend.baseUrl()).port();
}

// The order matters: overlays are closed while their host still exists, then the window takes the
// widget tree with it, and settle() runs the deferred deletes. The engine goes last, so that
// objects destroyed in those steps can still reach it.
TourSession::~TourSession()
{
    if (m_window) {
        for (ModalOverlay *o : ModalOverlay::openOverlays(overlayHost()))
            o->close();
        delete m_window;
    }
    settle();
    m_engine.reset();
}

// Call once, after construction. Every failure puts its reason in m_why and returns false at once;
// whatever was already built is left for the destructor.
bool TourSession::start()
{
    if (!m_backend.isRunning()) {
        m_why = QStringLiteral("the back end did not start: ") + m_backend.startError();
        return false;
    }
    const QString emulator = firestoreEmulatorHost();
    if (emulator.isEmpty()) {
        m_why = QStringLiteral("the firestore fixture is not running");
        return false;
    }
    // The program reads its addresses from the environment (a ci build).
    qputenv("QUORVEL_BACKEND_BASE_URL", m_backend.baseUrl().toUtf8());
    // The variables have to be set before the check below, because globalApiClient() may create
    // the process-wide client there. The comparison allows for one difference only, a trailing
    // slash missing from the back end's own address.
    qputenv("FIRESTORE_EMULATOR_HOST", emulator.toUtf8());
    qputenv("QUORVEL_FIRESTORE_PROJECT", m_backend.firestoreProject().toUtf8());
    if (globalApiClient().baseUrl() != m_backend.baseUrl() + (m_backend.baseUrl().endsWith(QLatin1Char('/')) ? "" : "/")) {
        m_why = QStringLiteral("the back-end client already points elsewhere: one case per process");
        return false;
    }
    m_token = m_backend.signIn();  // the restaurant's own data: one open order
    if (m_token.isEmpty()) {
        m_why = QStringLiteral("could not sign in to the back end directly");
        return false;
    }
    const HttpResult bill = m_backend.call(
        "POST", QStringLiteral("orders/quick_bill/"),
        TestJson{{"items", TestJson::array({TestJson{{"product_id", 1}, {"quantity", 2}}, TestJson{{"product_id", 2}, {"quantity", 1}}})},
                 {"order_type", "table"},
                 {"table_narrative", "Table 01"}},
        m_token);
    if (bill.status != 201) {
        m_why = QStringLiteral("the seed order was refused: ") + QString::fromUtf8(bill.body);
        return false;
    }

    Animations::setEnabled(false);
    // One preference store for the whole process, emptied for each session:
    // the program's process-wide services keep the store they were started
    // with, as they do in a real run.
    static bool storePlaced = false;
    if (!storePlaced) {
        StorageManager::resetInstance(makeScratchDir(QStringLiteral("tour-prefs")));
        storePlaced = true;
    } else {
        bool cleared = false;
        // The lambda object holds the captures the coroutine uses and lives only until the end of
        // this statement. waitFor() blocks until the coroutine has finished, so the references
        // stay valid throughout.
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            co_await StorageManager::instance().initialize();
            cleared = co_await StorageManager::instance().clearAllData();
        }());
        if (!cleared) {
            m_why = QStringLiteral("the preference store of the last session could not be emptied");
            return false;
        }
    }
    m_window = new QWidget;
    m_window->setObjectName(QStringLiteral("tourHostWindow"));
    m_window->setWindowTitle(QStringLiteral("Quorvel"));
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_window->resize(m_size);
    m_window->show();
    QApplication::setActiveWindow(m_window);
    m_engine = std::make_unique<TourEngine>(m_window);

    StartupSteps steps = StartupSequence::defaultSteps(*m_engine);
    steps.selfUpdateDelayMs = 0;
    steps.printerDelayMs = 0;
    auto *sequence = new StartupSequence(steps);
    sequence->start();
    // The checks run in this order because each later pointer comes from the earlier one: there is
    // no root before mountRoot() has run, and no navigator without a root.
    if (!waitFor([&] { return root() && navigator() && navigator()->top(); }, 30000)) {
        m_why = QStringLiteral("the root view was not mounted");
        return false;
    }

    // The sign-in as a user does it: number, code from the back end's log,
    // the organization (the demo restaurant is the only one).
    if (!waitFor([&] { return qobject_cast<OtpPhoneScreen *>(navigator()->top()) != nullptr; }, 30000)) {
        m_why = QStringLiteral("the phone-number screen did not show");
        return false;
    }
    auto *phone = find<QLineEdit>(QStringLiteral("phoneField"));
    auto *send = find<QPushButton>(QStringLiteral("sendOtpButton"));
    if (!phone || !send) {
        m_why = QStringLiteral("the phone-number screen has no field or button");
        return false;
    }
    const QString number = m_newcomer ? kNewcomerPhone : kOwnerPhone;
    QTest::keyClicks(phone, number);
    const QRegularExpression codeLine(QStringLiteral("One-time code for %1: (\\d{6})").arg(number));
    // The log may already hold codes for this number, so they are counted before the button is
    // clicked. With one old code, before is 1: the match at index 0 is skipped below and the one
    // at index 1 is taken.
    int before = 0;
    for (auto it = codeLine.globalMatch(m_backend.logText()); it.hasNext(); it.next())
        ++before;
    click(send);
    auto *verification = static_cast<OtpVerificationScreen *>(nullptr);
    if (!waitFor([&] { return (verification = qobject_cast<OtpVerificationScreen *>(navigator()->top())) != nullptr; })) {
        m_why = QStringLiteral("the code screen did not show");
        grab(QStringLiteral("sign-in-failed"));
        return false;
    }
    QString code;
    waitFor([&] {
        int n = 0;
        for (auto it = codeLine.globalMatch(m_backend.logText()); it.hasNext();) {
            const auto m = it.next();
            if (n++ >= before)
                code = m.captured(1);
        }
        return !code.isEmpty();
    });
    if (code.isEmpty()) {
        m_why = QStringLiteral("no code was sent");
        return false;
    }
    // The digits below go to whichever widget has the focus, so typing before the first box has it
    // would lose or misplace them. The focus is read again for each digit, after settle() has let
    // the screen react to the last one.
    if (!waitFor([&] { return QApplication::focusWidget() == verification->box(0); }, 10000)) {
        m_why = QStringLiteral("the first code box has no focus");
        return false;
    }
    for (const QChar c : code) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        settle();
    }
    if (m_newcomer) {
        if (!waitFor([&] { return qobject_cast<UserOnboardingScreen *>(navigator()->top()) != nullptr; }, 30000)) {
            m_why = QStringLiteral("the sign-up did not start for a new number");
            grab(QStringLiteral("sign-up-failed"));
            return false;
        }
        // No Dashboard yet: the theme changes as the desktop's would.
        if (m_dark && !switchTheme()) {
            m_why = QStringLiteral("the dark theme did not take");
            return false;
        }
        settle();
        return true;
    }
    OrganizationSelectorContent *sheet = nullptr;
    // Ends on either outcome: the organization sheet is open, or the main screen came up without
    // it. The result is not checked, because a timeout leaves sheet null and the wait for the main
    // screen below reports the failure.
    waitFor([&] {
        for (ModalOverlay *o : ModalOverlay::openOverlays(overlayHost()))
            if (!o->isClosed() && o->content()) {
                sheet = qobject_cast<OrganizationSelectorContent *>(o->content());
                if (!sheet)
                    sheet = o->content()->findChild<OrganizationSelectorContent *>();
                if (sheet)
                    return true;
            }
        return qobject_cast<MainScreen *>(navigator()->top()) != nullptr;
    });
    if (sheet) {
        // A click on the restaurant's row chooses it.
        QWidget *row = nullptr;
        // The match may be just a label inside the row; the click still counts, since unaccepted
        // mouse events pass on to the parents. If the text never appears, row stays null and
        // click() records a test failure.
        waitFor([&] { return (row = findText(QStringLiteral("Quorvel Demo Kitchen"))) != nullptr; }, 5000);
        click(row);
    }
    if (!waitFor([&] { return mainScreen() != nullptr; }, 30000)) {
        m_why = QStringLiteral("the main screen did not show");
        grab(QStringLiteral("sign-in-failed"));
        return false;
    }
    if (m_dark) {
        // The Dashboard's theme button, as the user switches.
        auto *themeButton = static_cast<QPushButton *>(nullptr);
        if (!waitFor([&] { return (themeButton = find<QPushButton>(QStringLiteral("themeButton"))) != nullptr; })) {
            m_why = QStringLiteral("the Dashboard has no theme button");
            return false;
        }
        click(themeButton);
        if (!waitFor([&] { return root()->themeMode() == ThemeMode::Dark; })) {
            m_why = QStringLiteral("the theme button did not switch to dark");
            return false;
        }
    }
    settle();
    return true;
}

// Flips the present theme rather than taking a target, so a caller that wants dark must start from
// light. Success is judged by the state, not the task: both the root view's mode and AppTheme's
// brightness must show the new theme within 5 seconds.
bool TourSession::switchTheme()
{
    RootView *r = root();
    if (!r)
        return false;
    const ThemeMode next = dark() ? ThemeMode::Light : ThemeMode::Dark;
    auto task = r->scope().get<ThemeProvider>().setThemeMode(next);
    Q_UNUSED(task);
    const bool switched = waitFor([&] { return r->themeMode() == next && AppTheme::brightness() == (next == ThemeMode::Dark ? Brightness::Dark : Brightness::Light); }, 5000);
    settle();
    return switched;
}

bool TourSession::dark() const
{
    return AppTheme::brightness() == Brightness::Dark;
}

// Looked up afresh on each call, so it gives null before the root is mounted and after the window
// is gone, and no stale pointer is kept.
RootView *TourSession::root() const
{
    return m_window ? m_window->findChild<RootView *>() : nullptr;
}

Navigator *TourSession::navigator() const
{
    RootView *r = root();
    return r ? r->navigator() : nullptr;
}

// Null also when another page lies on top of the main screen, not only before sign-in has
// finished.
MainScreen *TourSession::mainScreen() const
{
    Navigator *nav = navigator();
    return nav ? qobject_cast<MainScreen *>(nav->top()) : nullptr;
}

bool TourSession::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return waitUntil(done, timeoutMs);
}

// Handling one event often posts another, hence several rounds. Deferred deletes are sent
// explicitly because processEvents() alone does not carry them out, so widgets passed to
// deleteLater() are gone when this returns.
void TourSession::settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The position is in window coordinates. The hit test takes the topmost child there, so an overlay
// covering the aimed widget gets the click, as it would from a real mouse.
void TourSession::clickAt(QPoint pos)
{
    // The press and release go to the widget under the point and on to its
    // parents while none takes them, as the window's own dispatch does.
    QWidget *target = m_window->childAt(pos);
    if (!target)
        target = m_window;
    const QPointF local = target->mapFrom(m_window.data(), QPointF(pos));
    const QPointF global = m_window->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    settle();
    QPointer<QWidget> guard(target);
    if (guard) {
        // The held-buttons argument is empty here because, by Qt's convention, it gives the state
        // after the event, when the left button is already up.
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(guard, &release);
    }
    settle();
}

void TourSession::click(QWidget *widget)
{
    // A step whose button is missing fails here, not later as "did not open".
    if (!widget) {
        ADD_FAILURE() << "nothing to click: the widget was not found";
        return;
    }
    // A user scrolls a page until what they want is in view.
    for (QWidget *p = widget->parentWidget(); p && p != m_window; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->ensureWidgetVisible(widget, 0, 0);
            settle();
        }
    // Finds the part of the widget that its parents leave visible, moving the rectangle into each
    // parent's coordinates and clipping it there. A 200x40 widget at (0, 90) in a 200x100 parent
    // is cut to rows 90 to 99, so the click lands at (99, 94); its unclipped centre, at row 109,
    // would miss the parent.
    QRect shown = widget->rect();
    for (QWidget *w = widget; w && w != m_window; w = w->parentWidget()) {
        shown = shown.translated(w->pos());
        if (QWidget *parent = w->parentWidget())
            shown &= parent->rect();
    }
    clickAt(shown.center());
}

// Keys go to the focused widget only if it belongs to the tour window; otherwise the top layer
// gets them, so that a shortcut such as Escape reaches an open dialog.
void TourSession::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != m_window)
        target = layer();
    QTest::keyClick(target, key, modifiers);
    settle();
}

QWidget *TourSession::overlayHost() const
{
    // Dialogs and sheets open over the navigator.
    Navigator *nav = navigator();
    return nav ? static_cast<QWidget *>(nav) : m_window.data();
}

// The last match in the list wins. Overlays that are closed or hidden but still listed are passed
// over, so a dialog on its way out does not count as the top one.
ModalOverlay *TourSession::topOverlay() const
{
    ModalOverlay *top = nullptr;
    for (ModalOverlay *o : ModalOverlay::openOverlays(overlayHost()))
        if (!o->isClosed() && o->isVisible())
            top = o;
    return top;
}

// Limits text searches to what the user can act on: while an overlay with content is open, text on
// the page beneath it is not found.
QWidget *TourSession::layer() const
{
    ModalOverlay *o = topOverlay();
    return o && o->content() ? o->content() : m_window.data();
}

// Needs the whole text to match exactly and returns the first hit among the descendants of
// layer(). Visible here means not hidden; a widget scrolled out of view is still found, and
// click() brings it into view.
QWidget *TourSession::findText(const QString &text) const
{
    for (QWidget *w : layer()->findChildren<QWidget *>())
        if (w->isVisible() && shownText(w) == text)
            return w;
    return nullptr;
}

// Returns null when the time runs out. Passing that on to click() records a test failure, so
// callers need no check of their own.
QWidget *TourSession::waitForText(const QString &text, int timeoutMs) const
{
    QWidget *found = nullptr;
    waitFor([&] { return (found = findText(text)) != nullptr; }, timeoutMs);
    return found;
}

// The image is returned in every case, but saved only when the directory variable is set, in a
// subfolder named after the case. The counter rises only on saving, so files sort in the order
// taken: a third shot for step "menu" becomes "03-menu.png".
QImage TourSession::grab(const QString &step)
{
    settle();
    const QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        const QString folder = QDir(dir).filePath(m_case);
        QDir().mkpath(folder);
        image.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(++m_shots, 2, 10, QLatin1Char('0')).arg(step)));
    }
    return image;
}

}  // namespace quorvel::test
