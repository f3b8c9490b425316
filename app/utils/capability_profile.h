#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace quorvel {

// What an ESC/POS printer model can do, as bundled with the application
// (resources ":/printer_profiles/NAME.json"). The receipts need only the
// profile named "default"; a document cannot be built without it.
class CapabilityProfile {
public:
    class Missing : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Loads (once per process) and returns the named profile; throws Missing
    // when it is not bundled or cannot be read.
    static const CapabilityProfile &load(const QString &name);

    const QString &name() const { return m_name; }
    const QString &description() const { return m_description; }
    int fontAColumns() const { return m_fontAColumns; }
    int widthDots() const { return m_widthDots; }

private:
    QString m_name;
    QString m_description;
    int m_fontAColumns = 32;
    int m_widthDots = 384;
};

}  // namespace quorvel
