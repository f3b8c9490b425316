/*
 * Finds the installed printers, probes them and sends them raw jobs through one shared plug-in,
 * with its slow calls awaited under a PrintDeadline. Discovery drops virtual printers, reads the
 * properties of the others, probes those it could read and caches each record by name for later
 * prints. A probe is itself a tiny job sent through printBytes, so it is judged by the same queue
 * checks as a real bill. setPrintersPlugin has to run first: until then, reaching for the plug-in
 * throws a PrintError, which the probe turns into false.
 */
#include "app/services/thermal_printer_discovery_service.h"

#include "app/utils/log.h"
#include "app/utils/print_error.h"
#include "app/utils/storage_manager.h"
#include "engine/printers_plugin.h"

#include <QHash>
#include <QMetaType>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace quorvel {

// Thrown by printBytes when the job was not accepted, and when the print system later reports it
// canceled or aborted.
const QString ThermalPrinterDiscoveryService::kPrintCommandFailed =
    QStringLiteral("Print command failed. Printer may be offline or unavailable.");
// Ends in a colon and a space because printBytes appends the number of queued jobs.
const QString ThermalPrinterDiscoveryService::kQueuedOffline = QStringLiteral(
    "Print job was queued but printer appears to be offline. The job will print when the printer is reconnected. Current queued jobs: ");

namespace {

// The slot is a function-local static, built on the first call, and is returned by reference so
// that setPrintersPlugin can replace its content.
std::shared_ptr<PrintersPlugin> &pluginSlot()
{
    static std::shared_ptr<PrintersPlugin> plugin;
    return plugin;
}

// Printers found, by name; lives as long as the process.
QHash<QString, DiscoveredThermalPrinter> &cache()
{
    static QHash<QString, DiscoveredThermalPrinter> printers;
    return printers;
}

// Throws before any task exists, so callers evaluate it inside the same try block as the await; a
// missing plug-in then follows the same path as a failing call.
PrintersPlugin &plugin()
{
    const auto &p = pluginSlot();
    if (!p || !p->isAvailable())
        throw PrintError(QStringLiteral("Printers are not available on this system"));
    return *p;
}

// Turns an exception of whatever type into text for a log line or message. Rethrowing it here is
// what gives access to its type, so one helper serves all the catch (...) handlers.
QString describe(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The first key holding a string wins, in the order listed. A missing key yields an invalid
// QVariant and a numeric port has another type, so both are passed over; with no string at all the
// port stays unset.
std::optional<QString> portOf(const QVariantMap &props)
{
    for (const char *key : {"port", "portName", "printerPort"}) {
        const QVariant v = props.value(QLatin1String(key));
        if (v.typeId() == QMetaType::QString)
            return v.toString();
    }
    return std::nullopt;
}

// The name doubles as the address. getPrinterForPrinting relies on this when it looks up an
// address in the cache, which is keyed by name.
DiscoveredThermalPrinter recordFor(const QString &name)
{
    DiscoveredThermalPrinter p;
    p.name = name;
    p.address = name;
    return p;
}

// The queue's count once our job was handed over: past the deadline the
// failure says the job may still print.
QCoro::Task<int> jobCountAfterSending(QString printerName, PrintDeadline deadline)
{
    try {
        // getPrinterJobCount swallows read failures and throws only from its deadline check, so a
        // PrintError here means that time ran out. It is replaced because the job has already been
        // handed over.
        co_return co_await ThermalPrinterDiscoveryService::getPrinterJobCount(printerName, deadline);
    } catch (const PrintError &) {
        throw deadline.expired(true);
    }
}

}  // namespace

void ThermalPrinterDiscoveryService::setPrintersPlugin(std::shared_ptr<PrintersPlugin> p)
{
    pluginSlot() = std::move(p);
}

bool ThermalPrinterDiscoveryService::isVirtualPrinter(const QString &name)
{
    // Matched as substrings of the lowercased name, so entries must be lowercase. "Microsoft Print
    // to PDF" becomes "microsoft print to pdf", contains "pdf" and is left out of discovery.
    static const char *const words[] = {"pdf", "xps", "fax", "onenote", "microsoft xps", "print to pdf",
                                        "send to onenote", "snagit", "adobe", "foxit"};
    const QString lower = name.toLower();
    for (const char *w : words) {
        if (lower.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

QCoro::Task<QList<DiscoveredThermalPrinter>> ThermalPrinterDiscoveryService::discoverAllPrinters(PrintDeadline deadline)
{
    try {
        co_return co_await discoverUsbPrinters(deadline);
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Printer discovery failed: ") + QString::fromUtf8(e.what()));
    }
    co_return QList<DiscoveredThermalPrinter>{};
}

QCoro::Task<QList<DiscoveredThermalPrinter>> ThermalPrinterDiscoveryService::discoverUsbPrinters(PrintDeadline deadline)
{
    QStringList names;
    try {
        // plugin() is called inside the try so that an absent print system gets the same message
        // prefix as a failed listing.
        names = co_await deadline.await(plugin().getAvailablePrinters());
    } catch (...) {
        throw PrintError(QStringLiteral("Failed to get Windows printers: ") + describe(std::current_exception()));
    }
    QList<DiscoveredThermalPrinter> found;
    for (const QString &name : std::as_const(names)) {
        if (isVirtualPrinter(name))
            continue;
        DiscoveredThermalPrinter printer = recordFor(name);
        // Tells a printer whose properties were read from one that failed. The latter is logged
        // and not probed, but it is still listed and cached, without a port.
        bool readable = false;
        try {
            const QVariantMap props = co_await deadline.await(plugin().getPrinterProperties(name));
            printer.port = portOf(props);
            readable = true;
        } catch (...) {
            log::error(QStringLiteral("Cannot read the properties of printer %1: %2").arg(name, describe(std::current_exception())));
        }
        if (readable) {
            // Taken anew for each printer: under an unlimited deadline every probe gets a full
            // attempt's time, so a slow printer does not use up the time of the next one.
            const PrintDeadline probeLimit = deadline.orForAttempt();
            printer.isConnected = co_await isPrinterAvailable(name, probeLimit);
        }
        found.append(printer);
        // Replaces an earlier record of the same name, so a new discovery refreshes the port and
        // connection state.
        cache().insert(name, printer);
    }
    co_return found;
}

// Asks the properties in a fixed order: isOnline, statusMessages, status, isReady. The first one
// that gives a clear answer decides, and a value of an unexpected type or with no known word
// passes the question on. If nothing decides, the printer counts as offline.
bool ThermalPrinterDiscoveryService::checkPrinterOnlineStatus(const QVariantMap &properties)
{
    try {
        const QVariant isOnline = properties.value(QStringLiteral("isOnline"));
        if (isOnline.typeId() == QMetaType::Bool)
            return isOnline.toBool();

        static const QStringList offWords = {QStringLiteral("offline"), QStringLiteral("error"), QStringLiteral("paused")};
        static const QStringList onWords = {QStringLiteral("ready"), QStringLiteral("online"), QStringLiteral("idle")};
        // A plain substring test, so the text must be lowercased before it is passed in.
        auto has = [](const QString &text, const QStringList &words) {
            for (const QString &w : words) {
                if (text.contains(w))
                    return true;
            }
            return false;
        };

        const QVariant messages = properties.value(QStringLiteral("statusMessages"));
        if (messages.typeId() == QMetaType::QVariantList || messages.typeId() == QMetaType::QStringList) {
            // The first message with a known word decides and later ones are not read. Within a
            // message the off words are tested first, so "Online, paused" means offline although
            // it also contains "online".
            for (const QVariant &m : messages.toList()) {
                if (m.typeId() != QMetaType::QString)
                    continue;
                const QString text = m.toString().toLower();
                if (has(text, offWords))
                    return false;
                if (has(text, onWords))
                    return true;
            }
        }

        const QVariant status = properties.value(QStringLiteral("status"));
        const int id = status.typeId();
        // A text without any known word, such as "printing", falls through to isReady instead of
        // counting as offline.
        if (id == QMetaType::QString) {
            const QString text = status.toString().toLower();
            if (has(text, offWords))
                return false;
            if (has(text, {QStringLiteral("online"), QStringLiteral("ready"), QStringLiteral("idle")}))
                return true;
        } else if (id == QMetaType::Bool) {
            return status.toBool();
        } else if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong
                   || id == QMetaType::Double) {
            // A numeric status is online only at 0; a status of 2, for example, means offline.
            return status.toDouble() == 0;
        }

        const QVariant ready = properties.value(QStringLiteral("isReady"));
        if (ready.typeId() == QMetaType::Bool)
            return ready.toBool();
    } catch (...) {
        return false;
    }
    log::warning(QStringLiteral("Could not determine printer status, assuming offline"));
    return false;
}

QCoro::Task<bool> ThermalPrinterDiscoveryService::isPrinterAvailable(QString printerName)
{
    co_return co_await isPrinterAvailable(std::move(printerName), PrintDeadline::forAttempt());
}

QCoro::Task<bool> ThermalPrinterDiscoveryService::isPrinterAvailable(QString printerName, PrintDeadline deadline)
{
    try {
        // Needed because an empty property map would be judged offline by
        // checkPrinterOnlineStatus. With the flag, a printer whose properties cannot be read still
        // gets its probe.
        bool propertiesRead = false;
        QVariantMap props;
        try {
            props = co_await deadline.await(plugin().getPrinterProperties(printerName));
            propertiesRead = true;
        } catch (...) {
            // Stopped (its owner went): nobody is left to probe for.
            if (deadline.isStopped())
                co_return false;
            log::warning(QStringLiteral("Cannot read the properties of printer %1, probing it anyway").arg(printerName));
        }
        if (propertiesRead && !checkPrinterOnlineStatus(props))
            co_return false;
        // Reading the properties may have used up the time; without this check a probe could start
        // after its owner has gone.
        if (deadline.hasExpired() || deadline.isStopped())
            co_return false;
        try {
            // The length is given explicitly to send exactly these two bytes. printBytes waits at
            // least 500 ms after handing them over, so a probe that gets this far takes at least
            // that long, and one that stays in the queue makes the printer unavailable.
            co_return co_await printBytes(recordFor(printerName), QByteArray("\x1B\x40", 2), deadline);
        } catch (...) {
            co_return false;
        }
    } catch (...) {
        co_return false;
    }
}

int ThermalPrinterDiscoveryService::calculateProcessingDelay(qint64 byteCount)
{
    // Up to 2 KiB the result is the 500 ms minimum: 2048 bytes give 400 + 100. 10240 bytes give
    // 400 + 500 = 900 ms, and from 92 KiB (400 + 4600) the 5000 ms maximum applies.
    const double ms = 400.0 + double(byteCount) * 50.0 / 1024.0;
    return int(std::lround(std::clamp(ms, 500.0, 5000.0)));
}

QCoro::Task<int> ThermalPrinterDiscoveryService::getPrinterJobCount(QString printerName, PrintDeadline deadline)
{
    try {
        const QVariantMap props = co_await deadline.await(plugin().getPrinterProperties(printerName));
        const QVariant jobs = props.value(QStringLiteral("jobs"));
        const int id = jobs.typeId();
        // Accepts integer types only; a missing entry or another type counts as an empty queue.
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong)
            co_return jobs.toInt();
        co_return 0;
    } catch (...) {
        log::error(QStringLiteral("Cannot read the queued jobs of printer %1: %2").arg(printerName, describe(std::current_exception())));
    }
    // The count is unknown; past the deadline the attempt ends here.
    deadline.check();
    co_return 0;
}

QCoro::Task<bool> ThermalPrinterDiscoveryService::printBytes(DiscoveredThermalPrinter printer, QByteArray bytes,
                                                             PrintDeadline deadline)
{
    try {
        // Must be read before the job is submitted, as it is the baseline for the comparison at
        // the end.
        const int before = co_await getPrinterJobCount(printer.name, deadline);
        // Zero means that the job was not accepted and a positive value is its id. A negative
        // value passes as accepted but cannot be followed, so only the queue's count judges it.
        int job = 0;
        try {
            // Past this point the job may reach the printer: a deadline that
            // passes says so.
            deadline.check();
            job = co_await deadline.await(plugin().submitRawJob(printer.name, bytes, true), true);
        } catch (const PrintError &) {
            // A PrintError already carries the text for the user, for instance that the time ran
            // out, and must not be replaced by the general failure below.
            throw;
        } catch (...) {
            log::error(QStringLiteral("Raw print to %1 failed: %2").arg(printer.name, describe(std::current_exception())));
            job = 0;
        }
        if (job == 0)
            throw PrintError(kPrintCommandFailed);
        // Gives the job time to leave the queue before it is judged; checking at once could report
        // a job that is still printing as stuck.
        co_await deadline.sleep(std::chrono::milliseconds(calculateProcessingDelay(bytes.size())), true);

        // Judged by our own job where the print system names it: other
        // programs' jobs (another till's bill, a probe) may come and go on
        // the same queue meanwhile and say nothing about this one.
        if (job > 0) {
            // Stays empty when the state cannot be read or is not known, and the queue's count
            // then decides.
            std::optional<QString> state;
            try {
                state = co_await deadline.await(plugin().getJobState(printer.name, job), true);
            } catch (const PrintError &) {
                throw;
            } catch (...) {
                log::warning(QStringLiteral("Cannot follow job %1 on %2, counting the queue instead: %3")
                                 .arg(job)
                                 .arg(printer.name, describe(std::current_exception())));
            }
            if (state) {
                if (*state == QLatin1String("completed"))
                    co_return true;
                if (*state == QLatin1String("canceled") || *state == QLatin1String("aborted")) {
                    log::error(QStringLiteral("Job %1 on %2 ended %3 without printing").arg(job).arg(printer.name, *state));
                    throw PrintError(kPrintCommandFailed);
                }
                // Still in the queue: at least our own job is waiting there.
                const int queued = co_await jobCountAfterSending(printer.name, deadline);
                // The count may read 0 when it is unavailable or the job has just left, yet the
                // state said it was waiting, so at least 1 is reported: 0 becomes 1, while 3 stays
                // 3.
                throw PrintError(kQueuedOffline + QString::number(std::max(queued, 1)));
            }
        }
        const int after = co_await jobCountAfterSending(printer.name, deadline);
        // Only growth counts as failure. With 1 job before and 2 after, ours is taken to be
        // waiting and the message ends in 2; with 2 before and 2 or fewer after, the print counts
        // as done.
        if (after > before)
            throw PrintError(kQueuedOffline + QString::number(after));
        co_return true;
    } catch (const std::exception &e) {
        log::error(QStringLiteral("Error printing to %1: %2").arg(printer.name, QString::fromUtf8(e.what())));
        // Logged here once for the failures above, then passed on unchanged so that the caller
        // sees the original type and text.
        throw;
    }
}

std::optional<DiscoveredThermalPrinter> ThermalPrinterDiscoveryService::getDiscoveredPrinter(const QString &name)
{
    const auto it = cache().constFind(name);
    if (it == cache().constEnd())
        return std::nullopt;
    // Hands out a copy, so changes made by the caller do not reach the cache.
    return *it;
}

QCoro::Task<DiscoveredThermalPrinter> ThermalPrinterDiscoveryService::getPrinterForPrinting(QString address, QString name,
                                                                                           PrintDeadline deadline)
{
    std::optional<DiscoveredThermalPrinter> printer = getDiscoveredPrinter(address);
    if (!printer) {
        const QList<DiscoveredThermalPrinter> found = co_await discoverAllPrinters(deadline);
        // discoverAllPrinters turns a failure into an empty list, so without this check an expired
        // deadline would be reported as a printer that was not found.
        deadline.check();
        for (const DiscoveredThermalPrinter &p : found) {
            if (p.address == address) {
                printer = p;
                break;
            }
        }
        if (!printer)
            throw PrintError(QStringLiteral("Printer \"%1\" (%2) not found. Please ensure the printer is turned on and discover it in printer settings.")
                                 .arg(name, address));
    }
    const PrintDeadline probeLimit = deadline.orForAttempt();
    const bool available = co_await isPrinterAvailable(address, probeLimit);
    // The probe answers false for an expired deadline as well as for a silent printer; this
    // separates the two and ends the attempt in the first case.
    deadline.check();
    if (!available) {
        try {
            // Works on the local copy, not the cached record. A failure is only logged, because
            // the print that follows gives the real verdict.
            printer->connect();
        } catch (const std::exception &e) {
            log::warning(QStringLiteral("Printer %1 did not answer the probe: %2").arg(address, QString::fromUtf8(e.what())));
        }
    }
    co_return *printer;
}

QCoro::Task<void> ThermalPrinterDiscoveryService::initializeDefaultBillPrinter()
{
    StorageManager &store = StorageManager::instance();
    // The preferences must be loaded before the stored default can be read.
    co_await store.initialize();
    if (!store.hasDefaultBillPrinter())
        co_return;
    co_await initializeDefaultBillPrinter(store.getDefaultBillPrinterName(), store.getDefaultBillPrinterAddress(), store.getDefaultBillPrinterType());
}

QCoro::Task<void> ThermalPrinterDiscoveryService::initializeDefaultBillPrinter(std::optional<QString> name, std::optional<QString> address, std::optional<QString> type)
{
    try {
        // The type's value is not used, only its presence is required. The returned printer is
        // dropped: what remains is the cache entry, which spares the first print a discovery.
        if (name && address && type)
            co_await getPrinterForPrinting(*address, *name);
    } catch (const std::exception &e) {
        log::warning(QStringLiteral("Default bill printer not ready: ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

}  // namespace quorvel
