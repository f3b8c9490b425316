/*
 * Runs a throwaway speech-dispatcher and reads back what it was asked to say. The constructor
 * writes a configuration into a scratch folder, starts the server and waits for its socket; a
 * failure on the way sets m_error and leaves m_address empty. The server's output module runs a
 * shell command per utterance that appends to files in that folder, and the readers load those
 * files afresh on each call. The destructor stops the server before removing the folder it writes
 * to.
 */
#include "tests/notify/private_speech_dispatcher.h"

#include "tests/support/test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>
#include <csignal>
#include <sys/prctl.h>

namespace quorvel::test {

namespace {

bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

// A file that cannot be opened reads as empty, so before the first utterance spoken() is an empty
// list and finishedCount() is 0.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Both programs are needed: the first is the server, the second is run by the module's command to
// render the text.
bool PrivateSpeechDispatcher::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty();
}

PrivateSpeechDispatcher::PrivateSpeechDispatcher(bool hindi)
{
    if (!isInstalled()) {
        m_error = QStringLiteral("speech-dispatcher or espeak-ng is not installed");
        return;
    }
    m_dir = makeScratchDir(QStringLiteral("quorvel-speechd"));
    QDir(m_dir).mkpath(QStringLiteral("conf/modules"));
    QDir(m_dir).mkpath(QStringLiteral("log"));
    const QString socket = m_dir + QStringLiteral("/speechd.sock");

    // arg() replaces both %1 marks with the scratch folder, so the server's log and the module's
    // log stay inside it.
    const QString server = QStringLiteral(
                               "LogLevel 3\n"
                               "LogDir \"%1/log\"\n"
                               "DefaultModule recorder\n"
                               "DefaultLanguage \"en\"\n"
                               // The module plays nothing, but the server
                               // opens an audio output for it: libao opens
                               // without a sound server.
                               "AudioOutputMethod \"libao\"\n"
                               "AddModule \"recorder\" \"sd_generic\" \"recorder.conf\" \"%1/log/recorder.log\"\n")
                               .arg(m_dir);
    // sd_generic puts $DATA between the single quotes with any quote in the
    // text escaped; the language and voice are codes of this file.
    QString module = QStringLiteral(
                         "Debug 0\n"
                         "GenericExecuteSynth \"printf '%s\\\\t%s\\\\t%s\\\\t%s\\\\t%s\\\\t%s\\\\n' \\'$LANGUAGE\\' \\'$VOICE\\' \\'$DATA\\'"
                         " \\'$RATE\\' \\'$VOLUME\\' \\'$PITCH\\' >> %1/spoken.tsv;"
                         " espeak-ng -v $LANGUAGE -w %1/last.wav \\'$DATA\\'; echo done >> %1/done.log\"\n"
                         // Whole numbers, as the server was given them (-100..100).
                         "GenericRateForceInteger 1\n"
                         "GenericPitchForceInteger 1\n"
                         "GenericVolumeForceInteger 1\n"
                         "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
                         "GenericLanguage \"en-IN\" \"en\" \"utf-8\"\n"
                         "AddVoice \"en\" \"MALE1\" \"en\"\n"
                         "AddVoice \"en-IN\" \"MALE1\" \"en\"\n")
                         .arg(m_dir);
    // Left out, the module knows no Hindi at all. Both codes map to hi, so a request for hi-IN is
    // also rendered with espeak-ng's hi voice.
    if (hindi) {
        module += QStringLiteral(
            "GenericLanguage \"hi\" \"hi\" \"utf-8\"\n"
            "GenericLanguage \"hi-IN\" \"hi\" \"utf-8\"\n"
            "AddVoice \"hi\" \"MALE1\" \"hi\"\n"
            "AddVoice \"hi-IN\" \"MALE1\" \"hi\"\n");
    }
    if (!writeFile(m_dir + QStringLiteral("/conf/speechd.conf"), server)
        || !writeFile(m_dir + QStringLiteral("/conf/modules/recorder.conf"), module)) {
        m_error = QStringLiteral("the configuration could not be written");
        return;
    }

    // Its own runtime and configuration folders and pid file, so neither a
    // speech-dispatcher of the desktop nor one of a parallel test is taken
    // for this one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir + QStringLiteral("/conf"));
    env.remove(QStringLiteral("SPEECHD_ADDRESS"));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_dir);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A file instead of a pipe: the server cannot stall on output nobody reads, and its messages
    // are at hand for m_error. The merged channels bring its error output here too.
    m_process.setStandardOutputFile(m_dir + QStringLiteral("/log/server.out"));
    // Runs in the child before the server is executed. The kernel then sends SIGTERM when the
    // parent goes, which covers a test that crashes without reaching the destructor. Linux ties
    // this to the thread that started the child, so that thread has to outlive the server's use.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(QStringLiteral("speech-dispatcher"),
                    {QStringLiteral("--run-single"), QStringLiteral("--config-dir"), m_dir + QStringLiteral("/conf"),
                     QStringLiteral("--communication-method"), QStringLiteral("unix_socket"), QStringLiteral("--socket-path"),
                     socket, QStringLiteral("--pid-file"), m_dir + QStringLiteral("/speechd.pid"), QStringLiteral("--timeout"),
                     QStringLiteral("0")});
    if (!m_process.waitForStarted(30000)) {
        m_error = QStringLiteral("speech-dispatcher did not start: ") + m_process.errorString();
        return;
    }
    // Ready once the socket takes a connection.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        // Each try uses a new socket, so a refused attempt leaves no state behind for the next one
        // 50 ms later.
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            // Set only after a connection was accepted, so a non-empty address means the server
            // was listening.
            m_address = QStringLiteral("unix_socket:") + socket;
            return;
        }
        QThread::msleep(50);
    }
    m_error = QStringLiteral("speech-dispatcher did not open its socket: ")
        + QString::fromUtf8(readFile(m_dir + QStringLiteral("/log/server.out")));
}

PrivateSpeechDispatcher::~PrivateSpeechDispatcher()
{
    // SIGTERM gets ten seconds, then SIGKILL follows. A server halted with SIGSTOP does not act on
    // the first, but the second still ends it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // The folder name is empty when the constructor gave up early. QDir takes an empty path as the
    // current directory, so without this check that would be deleted.
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

QList<QStringList> PrivateSpeechDispatcher::spoken() const
{
    QList<QStringList> out;
    const QString text = QString::fromUtf8(readFile(m_dir + QStringLiteral("/spoken.tsv")));
    // Empty lines are dropped but empty fields are kept, so the text stays at index 2 even if the
    // voice before it is empty.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.append(line.split(QLatin1Char('\t')));
    return out;
}

int PrivateSpeechDispatcher::finishedCount() const
{
    // The module's command writes this line after espeak-ng has ended, so a count below the size
    // of spoken() means an utterance is still running or was cut off.
    return static_cast<int>(readFile(m_dir + QStringLiteral("/done.log")).count("done\n"));
}

// Each utterance overwrites this file, so wait for finishedCount() to rise before reading it.
QByteArray PrivateSpeechDispatcher::lastWav() const { return readFile(m_dir + QStringLiteral("/last.wav")); }

int peakOfWav(const QByteArray &wav)
{
    // RIFF header, then chunks; the samples are in the "data" chunk.
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return -1;
    qsizetype pos = 12;
    int bits = 0;
    // Walks from chunk to chunk, as others may stand before the samples. A chunk needs its full
    // 8-byte header, a 4-byte name and a 4-byte size, to be looked at.
    while (pos + 8 <= wav.size()) {
        const QByteArray id = wav.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // The sample width is at offset 14 of the format chunk. It has to be read before the data
        // chunk is met, or bits is still 0 and the result is -1.
        if (id == "fmt " && body + 16 <= wav.size())
            bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
        if (id == "data") {
            if (bits != 16)
                return -1;
            // espeak-ng writes the data size as 0x7ffff... while streaming;
            // read what is there.
            const qsizetype end = qMin<qsizetype>(wav.size(), body + static_cast<qsizetype>(size));
            int peak = 0;
            // Stops before a lone last byte. Samples are widened to int first, since the magnitude
            // of -32768 does not fit in 16 bits.
            for (qsizetype i = body; i + 1 < end; i += 2)
                peak = qMax(peak, qAbs(static_cast<int>(qFromLittleEndian<qint16>(wav.constData() + i))));
            // A data chunk without samples gives 0, the same as silence; -1 is kept for files that
            // cannot be read this way.
            return peak;
        }
        // Chunks are padded to an even length: a body at 20 with size 5 puts the next header at 20
        // + 5 + 1 = 26.
        pos = body + size + (size & 1);
    }
    return -1;
}

}  // namespace quorvel::test
