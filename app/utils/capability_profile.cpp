/*
 * Reads a bundled printer profile from the compiled-in resources, checks it and keeps it for later
 * calls. A lookup goes to the shared table first; only a miss registers the resources, opens the
 * file and parses it. Failures come out as Missing and store nothing, so a later call for the same
 * name tries again.
 */
#include "app/utils/capability_profile.h"

#include "app/utils/json.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

// Resources of a static library must be registered explicitly.
static void initPrinterProfileResources()
{
    // The macro declares an external function, so it has to be used outside any namespace; hence
    // this global helper.
    Q_INIT_RESOURCE(printer_profiles);
}

namespace quorvel {

const CapabilityProfile &CapabilityProfile::load(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, CapabilityProfile> loaded;
    // Held through the whole load, so two threads asking for the same new name cannot both parse
    // and insert it.
    QMutexLocker lock(&mutex);
    if (auto it = loaded.constFind(name); it != loaded.constEnd())
        return *it;

    static const bool registered = (initPrinterProfileResources(), true);
    (void)registered;
    QFile file(QStringLiteral(":/printer_profiles/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw Missing("Capability profile \"" + name.toStdString() + "\" is not available");
    try {
        const Json json = Json::parse(file.readAll().toStdString());
        CapabilityProfile profile;
        profile.m_name = toQString(json.at("name").get<std::string>());
        profile.m_description = toQString(json.value("description", std::string()));
        // Absent sections leave the member defaults of 32 columns and 384 dots; a value of the
        // wrong type throws and ends as Missing.
        if (json.contains("fonts") && json["fonts"].contains("0"))
            profile.m_fontAColumns = json["fonts"]["0"].value("columns", 32);
        if (json.contains("media") && json["media"].contains("width"))
            profile.m_widthDots = json["media"]["width"].value("pixels", 384);
        // This Missing is not a Json::exception, so it passes the catch below with its own text.
        if (profile.m_name != name)
            throw Missing("Capability profile \"" + name.toStdString() + "\" names itself \"" + profile.m_name.toStdString() + "\"");
        return *loaded.insert(name, profile);
    } catch (const Json::exception &e) {
        throw Missing("Capability profile \"" + name.toStdString() + "\" cannot be read: " + e.what());
    }
}

}  // namespace quorvel
