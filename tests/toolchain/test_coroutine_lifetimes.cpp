// The compiler must give every object inside a co_await exactly one
// construction and one destruction. Each case below is one shape of argument
// or operand the application's coroutines use; the case fails on a compiler
// that destroys a temporary twice, never, or before its use.
//
// Two witnesses:
//  - `Tracked` records every construction and destruction by address, so a
//    second destruction, a destruction of something never built, a read of a
//    dead object or a leak is named;
//  - a QString shared by a "pin" copy: its reference count after the await
//    must be what it was before. A temporary copy destroyed twice drops it by
//    one (the pin keeps the text alive, so the test reports instead of
//    crashing); one never destroyed raises it.
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <QEventLoop>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sends small coroutine scenarios through an event loop and compares the state of their objects
// before and after. Most callees suspend in yieldToLoop and read their parameters only after
// resuming, so an argument that died too early is noticed. `run` drives one scenario to its end
// and passes on its exception. Two tables list the scenarios, and each parameterised test picks
// one by index together with a flag that selects the arm of its conditionals. All Tracked objects
// report to one shared ledger, which has to be reset before each run and read after it.
struct Ledger {
    // Copies and moves count as constructions too, so the number depends on the shape; only its
    // equality with `destroyed` matters.
    int constructed = 0;
    int destroyed = 0;
    std::map<const void *, int> live;  // address -> value
    // Faults can arise inside destructors and noexcept moves, so they are noted as text and
    // checked by the test after the run.
    QStringList faults;

    // Also forgets the objects still listed as alive. A Tracked that outlived its run would
    // therefore be reported as a fault in the next one.
    void reset() { *this = Ledger{}; }
};

Ledger &ledger()
{
    // One instance for the whole process, built on first use. It has no locking, so Tracked
    // objects must stay on one thread.
    static Ledger l;
    return l;
}

// An object is identified by its address, and its value serves the checks and messages. A
// moved-from object stays alive in the ledger and still owes its own destruction.
class Tracked {
public:
    explicit Tracked(int value) : m_value(value) { born(); }
    Tracked(const Tracked &other) : m_value(other.value()) { born(); }
    // Reads through value(), so moving from a dead object is noted. The source keeps its value.
    Tracked(Tracked &&other) noexcept : m_value(other.value()) { born(); }
    Tracked &operator=(const Tracked &other)
    {
        // Assignment neither creates nor ends an object: the target must already be alive, and the
        // counts stay as they are.
        checkAlive("assigned to");
        m_value = other.value();
        ledger().live[this] = m_value;
        return *this;
    }
    // The cast selects the copy assignment, so a moved-from object keeps its value here as well.
    Tracked &operator=(Tracked &&other) noexcept { return *this = static_cast<const Tracked &>(other); }
    ~Tracked()
    {
        auto &l = ledger();
        ++l.destroyed;
        // erase returns 0 when the address is not listed, which covers both a second destruction
        // and an object never built. The destruction has been counted by then, so the totals
        // differ as well.
        if (l.live.erase(this) == 0)
            l.faults << QStringLiteral("destroyed an object that is not alive (value %1)").arg(m_value);
    }

    int value() const
    {
        checkAlive("read");
        return m_value;
    }

private:
    void born()
    {
        auto &l = ledger();
        ++l.constructed;
        // An address still listed means that the previous object in this storage was never
        // destroyed. The entry is then overwritten, so one later destruction empties the map; the
        // totals, 2 built against 1 destroyed, still show the loss.
        if (l.live.count(this))
            l.faults << QStringLiteral("constructed over a live object (value %1)").arg(m_value);
        l.live[this] = m_value;
    }
    void checkAlive(const char *what) const
    {
        if (!ledger().live.count(this))
            ledger().faults << QStringLiteral("%1 an object that is not alive").arg(QLatin1String(what));
    }

    int m_value;
};

// An aggregate, so braces build its two members one after the other, straight from the expressions
// given.
struct Pair {
    Tracked first;
    Tracked second;
};

struct Request {
    QString name;
    std::optional<QString> lastName;
    QList<QString> tags;
};

// Suspends for real: the rest of the coroutine runs from the event loop, so
// every argument and temporary of the awaiting caller lives in its frame.
QCoro::Task<> yieldToLoop()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(0);
    // Resumes on the timer's timeout, which even at 0 ms is delivered by the event loop and never
    // during this call.
    co_await timer;
}

// Callees shaped like the application's services.
QCoro::Task<int> byReference(const Tracked &t)
{
    // The callee's frame holds only the reference. The temporary behind it must live in the
    // awaiting caller until the whole co_await expression ends.
    co_await yieldToLoop();
    co_return t.value();
}
QCoro::Task<int> byValue(Tracked t)
{
    // The parameter has its own copy in this coroutine's frame, one more object to be destroyed,
    // along with the frame.
    co_await yieldToLoop();
    co_return t.value();
}
QCoro::Task<int> byRvalue(Tracked &&t)
{
    co_await yieldToLoop();
    // Moves only after resuming, so the source must have survived the suspension, and the caller
    // still destroys it afterwards.
    Tracked kept = std::move(t);
    co_return kept.value();
}
QCoro::Task<int> optionalByReference(const std::optional<Tracked> &t)
{
    co_await yieldToLoop();
    // -1 stands for nullopt and cannot be confused with a value, since the cases pass 5 and 6.
    co_return t ? t->value() : -1;
}
QCoro::Task<int> optionalByValue(std::optional<Tracked> t)
{
    co_await yieldToLoop();
    co_return t ? t->value() : -1;
}
QCoro::Task<int> sumVector(const std::vector<Tracked> &items)
{
    co_await yieldToLoop();
    int sum = 0;
    for (const auto &t : items)
        sum += t.value();
    co_return sum;
}
// Taken by value, unlike the vector above. QList shares its data implicitly, so copying the list
// does not copy its elements.
QCoro::Task<int> sumList(QList<Tracked> items)
{
    co_await yieldToLoop();
    int sum = 0;
    for (const auto &t : items)
        sum += t.value();
    co_return sum;
}
QCoro::Task<int> sumPair(const Pair &p)
{
    co_await yieldToLoop();
    co_return p.first.value() + p.second.value();
}
QCoro::Task<int> twoArguments(const Tracked &a, const Tracked &b)
{
    co_await yieldToLoop();
    co_return a.value() + b.value();
}
QCoro::Task<Tracked> make(int value)
{
    co_await yieldToLoop();
    // The result travels through the task to the awaiting expression, so one call may build
    // several objects, and all of them must be balanced.
    co_return Tracked(value);
}
QCoro::Task<std::optional<Tracked>> makeOptional(int value)
{
    co_await yieldToLoop();
    // A negative value asks for the empty result, with no Tracked built.
    if (value < 0)
        co_return std::nullopt;
    co_return Tracked(value);
}
QCoro::Task<int> failAfterSuspending(const Tracked &t)
{
    co_await yieldToLoop();
    // Holds for every value the cases pass. The task keeps the exception and throws it again at
    // the caller's co_await, while the caller's temporaries are still alive.
    if (t.value() >= 0)
        throw std::runtime_error("refused");
    co_return 0;
}
QCoro::Task<int> failAtOnce(Tracked t)
{
    // Thrown before any suspension: a QCoro task starts running when it is called, so it has
    // already failed when the caller awaits it.
    if (t.value() >= 0)
        throw std::runtime_error("refused");
    co_return 0;
}
QCoro::Task<qsizetype> textLength(const QString &text)
{
    co_await yieldToLoop();
    co_return text.size();
}
QCoro::Task<qsizetype> textByValue(QString text)
{
    co_await yieldToLoop();
    co_return text.size();
}
QCoro::Task<qsizetype> optionalText(const std::optional<QString> &text)
{
    co_await yieldToLoop();
    // -1 keeps a missing text apart from an empty one, which gives 0.
    co_return text ? text->size() : -1;
}
QCoro::Task<qsizetype> textsLength(const QStringList &texts)
{
    co_await yieldToLoop();
    qsizetype n = 0;
    for (const auto &t : texts)
        n += t.size();
    co_return n;
}
QCoro::Task<qsizetype> requestLength(const Request &r)
{
    co_await yieldToLoop();
    // Adds the lengths of the two names and the number of tags, not the lengths of the tags.
    co_return r.name.size() + (r.lastName ? r.lastName->size() : 0) + r.tags.size();
}
QCoro::Task<qsizetype> textThenFlag(const QString &text, bool flag)
{
    co_await yieldToLoop();
    co_return flag ? text.size() : 0;
}

// Runs one scenario to its end on the event loop.
void run(const std::function<QCoro::Task<>()> &scenario)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr failure;
    // Catches everything, so that `done` is set and the loop is left on failure too. It refers to
    // locals of this function, which stay alive because the function does not return before the
    // scenario has ended.
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            co_await scenario();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto task = wrapper();
    // A scenario may finish without suspending, as the one using failAtOnce does. Its quit() then
    // came before exec() and has no effect, so entering the loop would wait forever.
    if (!done)
        loop.exec();
    // Thrown again outside the event loop, so that the test framework reports it as a failure of
    // the test.
    if (failure)
        std::rethrow_exception(failure);
}

// A heap-held text, so its reference count is observable.
QString heapText(const char *base)
{
    // repeated() builds a new text with its own counted data; a literal has none. A base of 12
    // characters gives 36.
    return QString::fromLatin1(base).repeated(3);
}

int refCount(const QString &s)
{
    // The cast only gives access to the data pointer; the count is read without detaching the
    // text. Data without a counted block, such as a literal's, gives -1.
    auto *d = const_cast<QString &>(s).data_ptr().d_ptr();
    return d ? d->ref_.loadRelaxed() : -1;
}

// Scenarios with Tracked. `flag` picks the arm of conditional expressions, so
// each runs both ways. Each scenario checks its own results with EXPECT_*.
struct TrackedCase {
    const char *name;
    std::function<QCoro::Task<>(bool flag)> body;
};

const std::vector<TrackedCase> &trackedCases()
{
    // Built on first use, because the suite below asks for its size while static objects are still
    // being initialised. The tests address the cases by position.
    static const std::vector<TrackedCase> cases = {
        {"conditional of two temporaries, by reference",
         [](bool flag) -> QCoro::Task<> {
             // Only the chosen arm builds an object, so the clean-up after the await must destroy
             // that one and leave the other alone.
             const int got = co_await byReference(flag ? Tracked(1) : Tracked(2));
             EXPECT_EQ(got, flag ? 1 : 2);
         }},
        {"conditional of a temporary and a named object, by reference",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             // Mixing a temporary with a named object makes the result a temporary in both arms:
             // the second arm passes a copy of `named`, and `named` itself must come through
             // untouched.
             const int got = co_await byReference(flag ? Tracked(1) : named);
             EXPECT_EQ(got, flag ? 1 : 7);
             EXPECT_EQ(named.value(), 7);
         }},
        {"conditional of a temporary and a named object, by value",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             const int got = co_await byValue(flag ? Tracked(1) : named);
             EXPECT_EQ(got, flag ? 1 : 7);
         }},
        {"conditional of a temporary and a named object, by rvalue",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             // The conditional yields a temporary, so the rvalue reference binds to a copy and
             // `named` is not moved from.
             const int got = co_await byRvalue(flag ? Tracked(1) : named);
             EXPECT_EQ(got, flag ? 1 : 7);
         }},
        {"conditional with the result assigned to a variable declared earlier",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             int got = 0;
             // The arms are swapped here, so the copy of the named object is the first arm.
             got = co_await byReference(flag ? named : Tracked(3));
             EXPECT_EQ(got, flag ? 7 : 3);
         }},
        {"conditional among several arguments",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             // A conditional temporary next to an unconditional one, both alive across the
             // suspension: 1 + 10 = 11 or 7 + 10 = 17.
             const int got = co_await twoArguments(flag ? Tracked(1) : named, Tracked(10));
             EXPECT_EQ(got, flag ? 11 : 17);
         }},
        {"temporary argument",
         [](bool) -> QCoro::Task<> {
             const int got = co_await byReference(Tracked(4));
             EXPECT_EQ(got, 4);
         }},
        {"optional: nullopt or a copy",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(5);
             // The first arm holds no Tracked at all, so only `named` may be built and destroyed
             // in that run.
             const int got = co_await optionalByReference(flag ? std::nullopt : std::optional<Tracked>(named));
             EXPECT_EQ(got, flag ? -1 : 5);
         }},
        {"optional by value: nullopt or a temporary",
         [](bool flag) -> QCoro::Task<> {
             const int got = co_await optionalByValue(flag ? std::optional<Tracked>(Tracked(6)) : std::nullopt);
             EXPECT_EQ(got, flag ? 6 : -1);
         }},
        {"container built in the argument",
         [](bool) -> QCoro::Task<> {
             std::vector<Tracked> items;
             items.emplace_back(1);
             // Without reserved space the vector may move its first element to new storage here;
             // the ledger counts that too.
             items.emplace_back(2);
             const int got = co_await sumVector(std::vector<Tracked>(items));
             EXPECT_EQ(got, 3);
         }},
        {"initializer list",
         [](bool) -> QCoro::Task<> {
             // Elements of an initializer list are const, so the vector copies them. Three objects
             // in the list and three in the vector must all be destroyed.
             const int got = co_await sumVector({Tracked(1), Tracked(2), Tracked(3)});
             EXPECT_EQ(got, 6);
         }},
        {"conditional of two containers",
         [](bool flag) -> QCoro::Task<> {
             QList<Tracked> some{Tracked(1), Tracked(2)};
             // The first arm shares the elements of `some` instead of copying them, so two lists
             // refer to the same two objects until the last one lets go.
             const int got = co_await sumList(flag ? some : QList<Tracked>{Tracked(9)});
             EXPECT_EQ(got, flag ? 3 : 9);
         }},
        {"aggregate struct of temporaries",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             // The conditional sits inside the braces of an aggregate: 1 + 2 = 3 or 7 + 2 = 9.
             const int got = co_await sumPair(Pair{flag ? Tracked(1) : named, Tracked(2)});
             EXPECT_EQ(got, flag ? 3 : 9);
         }},
        {"lambda coroutine capturing by value",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(8);
             // The capture lives in the closure, not in the coroutine's frame. The closure is a
             // temporary and is read after the suspension, so it must last until this co_await has
             // finished.
             const int got = co_await [copy = flag ? Tracked(1) : named]() -> QCoro::Task<int> {
                 co_await yieldToLoop();
                 co_return copy.value();
             }();
             EXPECT_EQ(got, flag ? 1 : 8);
         }},
        {"lambda returning a temporary argument",
         [](bool flag) -> QCoro::Task<> {
             // Returns by value in both arms, so byReference gets a temporary even when `a` is
             // picked.
             auto pick = [flag](const Tracked &a) { return flag ? Tracked(1) : a; };
             Tracked named(8);
             const int got = co_await byReference(pick(named));
             EXPECT_EQ(got, flag ? 1 : 8);
         }},
        {"conditional operand of co_await",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             // Only the chosen callee is started. In the first arm the temporary belongs to a
             // branch of the conditional, yet must outlast the suspension of the task it was
             // passed to.
             const int got = co_await (flag ? byReference(Tracked(1)) : byValue(named));
             EXPECT_EQ(got, flag ? 1 : 7);
         }},
        {"nested co_await as an argument",
         [](bool) -> QCoro::Task<> {
             // The result of the inner await becomes a temporary that must survive the second
             // suspension, that of the outer call.
             const int got = co_await byReference(co_await make(3));
             EXPECT_EQ(got, 3);
         }},
        {"nested co_await inside a conditional",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             // Suspends in the middle of a conditional, here only when the flag is true and in the
             // next statement only when it is false. Each run thus takes one awaiting arm and one
             // copying arm.
             Tracked picked = flag ? co_await make(2) : named;
             const int got = co_await byValue(flag ? named : co_await make(4));
             EXPECT_EQ(picked.value(), flag ? 2 : 7);
             EXPECT_EQ(got, flag ? 7 : 4);
         }},
        {"result held and reassigned",
         [](bool flag) -> QCoro::Task<> {
             std::optional<Tracked> held = co_await makeOptional(flag ? 1 : -1);
             EXPECT_EQ(held.has_value(), flag);
             // When `held` has a value this assigns to the existing object; when it is empty it
             // builds a new one. The flag covers both ways.
             held = co_await makeOptional(2);
             EXPECT_EQ(held->value(), 2);
             Tracked direct = co_await make(5);
             EXPECT_EQ(direct.value(), 5);
         }},
        {"failure after suspending, conditional argument",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             bool refused = false;
             try {
                 // The exception leaves the expression while the conditional temporary is alive,
                 // so unwinding has to destroy it, once.
                 co_await failAfterSuspending(flag ? Tracked(1) : named);
             } catch (const std::runtime_error &) {
                 refused = true;
             }
             EXPECT_TRUE(refused);
             EXPECT_EQ(named.value(), 7);
         }},
        {"failure before suspending, conditional argument by value",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             bool refused = false;
             try {
                 co_await failAtOnce(flag ? Tracked(1) : named);
             } catch (const std::runtime_error &) {
                 refused = true;
             }
             EXPECT_TRUE(refused);
         }},
        {"failure in a nested co_await inside an argument",
         [](bool flag) -> QCoro::Task<> {
             Tracked named(7);
             bool refused = false;
             try {
                 // The innermost call fails, so neither make nor twoArguments is entered. The
                 // order of evaluating arguments is not fixed: the first argument may exist by
                 // then, and if so unwinding must destroy it.
                 co_await twoArguments(flag ? Tracked(1) : named, co_await make(co_await failAfterSuspending(named)));
             } catch (const std::runtime_error &) {
                 refused = true;
             }
             EXPECT_TRUE(refused);
         }},
    };
    return cases;
}

class CoroutineLifetimes : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(CoroutineLifetimes, EveryObjectIsDestroyedOnceAfterItsLastUse)
{
    const size_t index = std::get<0>(GetParam());
    const bool flag = std::get<1>(GetParam());
    // The reference points into the static table, so the scenario's function outlives the run.
    const TrackedCase &c = trackedCases()[index];
    SCOPED_TRACE(c.name);
    ledger().reset();
    run([&]() { return c.body(flag); });
    // Read only after run has returned, when its task and the frames under it are gone.
    const Ledger &l = ledger();
    // The three checks complement each other: one object destroyed twice and another never
    // destroyed would balance the totals, but would show in the faults and in the live map.
    EXPECT_EQ(l.constructed, l.destroyed) << "constructions and destructions differ";
    EXPECT_TRUE(l.live.empty()) << l.live.size() << " objects never destroyed";
    EXPECT_TRUE(l.faults.isEmpty()) << l.faults.join(QLatin1String("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shapes, CoroutineLifetimes,
    ::testing::Combine(::testing::Range<size_t>(0, trackedCases().size()), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<size_t, bool>> &info) {
        // Test names may not contain spaces or commas, so the index is used, as in case0_first_arm
        // for a true flag; the description appears in the trace of a failure.
        std::string name = "case" + std::to_string(std::get<0>(info.param));
        return name + (std::get<1>(info.param) ? "_first_arm" : "_second_arm");
    });

// The same shapes with QString, std::optional<QString>, QStringList and a
// struct of them: what the application's services take. The pinned text's
// reference count must be unchanged after the await.
struct TextCase {
    const char *name;
    std::function<QCoro::Task<qsizetype>(bool flag, const QString &text)> body;
    // Works out the result from the same flag and text without a coroutine, so the cases do not
    // depend on the length of the text.
    std::function<qsizetype(bool flag, const QString &text)> expected;
};

const std::vector<TextCase> &textCases()
{
    static const std::vector<TextCase> cases = {
        {"conditional of a literal and a text",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             const QString name = text;
             qsizetype got = 0;
             // The literal has 13 characters. The second arm copies `name`, which raises the
             // shared count until the temporary is destroyed.
             got = co_await textLength(flag ? QStringLiteral("Customer Name") : name);
             co_return got;
         },
         [](bool flag, const QString &text) { return flag ? qsizetype(13) : text.size(); }},
        {"conditional of a literal and a text, with more arguments",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             const QString name = text;
             // The condition groups as (empty or flag). The text is not empty, so the flag alone
             // decides.
             const qsizetype got = co_await textThenFlag(name.isEmpty() || flag ? QStringLiteral("other") : name, true);
             co_return got;
         },
         [](bool flag, const QString &text) { return flag ? qsizetype(5) : text.size(); }},
        {"conditional by value",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             const qsizetype got = co_await textByValue(flag ? QString() : text);
             co_return got;
         },
         [](bool flag, const QString &text) { return flag ? qsizetype(0) : text.size(); }},
        {"temporary built from the text",
         [](bool, const QString &text) -> QCoro::Task<qsizetype> {
             // The copy shares the text's data, so the count rises for the length of the await and
             // must fall back after it.
             const qsizetype got = co_await textLength(QString(text));
             co_return got;
         },
         [](bool, const QString &text) { return text.size(); }},
        {"optional text: nullopt or the text",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             const QString last = text;
             const qsizetype got =
                 co_await optionalText(flag ? std::nullopt : std::optional<QString>(last));
             co_return got;
         },
         [](bool flag, const QString &text) { return flag ? qsizetype(-1) : text.size(); }},
        {"list of texts from an initializer list",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             // With the 36 characters of the test's text this gives 36 + 2 = 38 or 36 + 36 = 72.
             const qsizetype got = co_await textsLength({text, flag ? QStringLiteral("ab") : text});
             co_return got;
         },
         [](bool flag, const QString &text) { return text.size() + (flag ? 2 : text.size()); }},
        {"struct of texts",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             const qsizetype got = co_await requestLength(
                 Request{text, flag ? std::nullopt : std::optional<QString>(text), {text, text}});
             co_return got;
         },
         [](bool flag, const QString &text) { return text.size() + (flag ? 0 : text.size()) + 2; }},
        {"lambda coroutine capturing the text",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             const qsizetype got = co_await [copy = flag ? QStringLiteral("x") : text]() -> QCoro::Task<qsizetype> {
                 co_await yieldToLoop();
                 co_return copy.size();
             }();
             co_return got;
         },
         [](bool flag, const QString &text) { return flag ? qsizetype(1) : text.size(); }},
        {"failure with a conditional text argument",
         [](bool flag, const QString &text) -> QCoro::Task<qsizetype> {
             qsizetype got = -2;
             bool refused = false;
             try {
                 // Always throws, so the await after it is not reached and `got` keeps -2, a
                 // result no arm expects.
                 co_await failAfterSuspending(Tracked(1));
                 got = co_await textLength(flag ? QStringLiteral("x") : text);
             } catch (const std::runtime_error &) {
                 refused = true;
             }
             // co_await is not allowed inside a catch handler, so the handler only sets a flag and
             // the second await follows here.
             if (refused)
                 got = co_await textLength(flag ? QStringLiteral("xy") : text);
             co_return got;
         },
         [](bool flag, const QString &text) { return flag ? qsizetype(2) : text.size(); }},
    };
    return cases;
}

class CoroutineTextLifetimes : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(CoroutineTextLifetimes, SharedTextKeepsItsReferenceCount)
{
    const size_t index = std::get<0>(GetParam());
    const bool flag = std::get<1>(GetParam());
    const TextCase &c = textCases()[index];
    SCOPED_TRACE(c.name);
    ledger().reset();
    const QString text = heapText("Anand Kumar ");
    const QString pin = text;  // keeps the text alive whatever the await does
    const int before = refCount(text);
    // `text` and `pin` are the two holders. This also confirms that the text has a counted block;
    // without one the count would be -1 before and after, and the comparison would prove nothing.
    ASSERT_EQ(before, 2);
    // A value no case expects, so a body that never delivered its result is noticed.
    qsizetype got = -100;
    run([&]() -> QCoro::Task<> {
        got = co_await c.body(flag, text);
    });
    EXPECT_EQ(got, c.expected(flag, text));
    EXPECT_EQ(refCount(text), before) << "a copy of the text was destroyed twice or never";
    // Compared with a newly built text, to show that the shared characters themselves are
    // unharmed.
    EXPECT_EQ(pin, heapText("Anand Kumar "));
    // Matters for the failure case, which passes a Tracked; the other cases build none and compare
    // 0 with 0.
    EXPECT_EQ(ledger().constructed, ledger().destroyed);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CoroutineTextLifetimes,
    ::testing::Combine(::testing::Range<size_t>(0, textCases().size()), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<size_t, bool>> &info) {
        // The index counts the text cases, so case0 here is unrelated to case0 of the suite above.
        std::string name = "case" + std::to_string(std::get<0>(info.param));
        return name + (std::get<1>(info.param) ? "_first_arm" : "_second_arm");
    });

}  // namespace
