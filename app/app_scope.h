#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace quorvel {

// The nesting rank of each state holder the root view provides. A holder of
// lower rank is created outside (before, when both are asked for at once)
// and destroyed after the ones of higher rank.
template <class T>
struct StateHolderRank;

#define QUORVEL_STATE_HOLDER(Type, Rank)              \
    class Type;                                       \
    template <>                                       \
    struct StateHolderRank<Type> {                    \
        static constexpr int value = Rank;            \
        static constexpr const char *name = #Type;    \
    };

QUORVEL_STATE_HOLDER(ThemeProvider, 0)
QUORVEL_STATE_HOLDER(AuthProvider, 1)
QUORVEL_STATE_HOLDER(MenuProvider, 2)
QUORVEL_STATE_HOLDER(MenuUploadProvider, 3)
QUORVEL_STATE_HOLDER(TableProvider, 4)
QUORVEL_STATE_HOLDER(OrderProvider, 5)
QUORVEL_STATE_HOLDER(OrganizationProvider, 6)
QUORVEL_STATE_HOLDER(UserProvider, 7)
QUORVEL_STATE_HOLDER(ExpenseProvider, 8)
QUORVEL_STATE_HOLDER(ExpenseReportProvider, 9)

// The state holders of one view tree. Each is created with its no-argument
// constructor (or a factory given for tests) the first time it is looked up,
// and all are destroyed with the scope, in reverse nesting order: that is what
// ends their timers and live queries when the tree is discarded.
class AppScope : public QObject {
    Q_OBJECT
public:
    explicit AppScope(QObject *parent = nullptr);
    ~AppScope() override;

    template <class T>
    T &get()
    {
        const std::type_index key(typeid(T));
        auto it = m_holders.find(key);
        if (it == m_holders.end()) {
            std::unique_ptr<T> made;
            if (auto f = m_factories.find(key); f != m_factories.end()) {
                made.reset(static_cast<T *>(f->second()));
            } else if constexpr (std::is_default_constructible_v<T>) {
                made = std::make_unique<T>();
            } else {
                throw std::logic_error(std::string("no factory for ") + StateHolderRank<T>::name);
            }
            T *raw = made.release();
            Entry e{StateHolderRank<T>::value, raw, [](void *p) { delete static_cast<T *>(p); }};
            it = m_holders.emplace(key, std::move(e)).first;
            emit holderCreated(QString::fromLatin1(StateHolderRank<T>::name));
        }
        return *static_cast<T *>(it->second.object);
    }

    // The holder when it exists, without creating it.
    template <class T>
    T *find() const
    {
        auto it = m_holders.find(std::type_index(typeid(T)));
        return it == m_holders.end() ? nullptr : static_cast<T *>(it->second.object);
    }

    // Tests: how a holder is made (the scope owns what the factory returns).
    template <class T>
    void setFactory(std::function<T *()> factory)
    {
        m_factories[std::type_index(typeid(T))] = [factory] { return static_cast<void *>(factory()); };
    }

    int holderCount() const { return static_cast<int>(m_holders.size()); }

signals:
    void holderCreated(const QString &name);

private:
    struct Entry {
        int rank;
        void *object;
        void (*destroy)(void *);
    };
    std::map<std::type_index, Entry> m_holders;
    std::map<std::type_index, std::function<void *()>> m_factories;
};

}  // namespace quorvel
