#pragma once

#include <QString>

namespace quorvel {

// Base of every native plug-in the host registers. Service interfaces derive
// from it; the application looks a plug-in up by its registration name and
// casts it to the interface it expects.
class Plugin {
public:
    virtual ~Plugin() = default;
    virtual QString registrationName() const = 0;
    // False for a plug-in whose platform service is not available here.
    virtual bool isAvailable() const { return true; }
};

// Stand-in for a plug-in that has no implementation on this platform.
class UnavailablePlugin final : public Plugin {
public:
    explicit UnavailablePlugin(QString name) : m_name(std::move(name)) {}
    QString registrationName() const override { return m_name; }
    bool isAvailable() const override { return false; }

private:
    QString m_name;
};

}  // namespace quorvel
