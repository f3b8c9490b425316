#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// A speech-dispatcher of the test's own: its own configuration folder and
// socket, and one output module that records every utterance instead of
// playing it. For each text the module appends "<language>\t<voice>\t<text>
// \t<rate>\t<volume>\t<pitch>" (the numbers as the server was given them,
// -100..100) to spoken.tsv, renders the text with espeak-ng to last.wav, then appends
// "done" to done.log, so a test sees what was asked for, can check the sound
// is not silent and can tell an utterance that was cut off from one that
// finished. Stopped when the object dies, and with the test process if that
// dies first.
class PrivateSpeechDispatcher {
public:
    // `hindi` false leaves the Hindi voice out of the module.
    explicit PrivateSpeechDispatcher(bool hindi = true);
    ~PrivateSpeechDispatcher();

    static bool isInstalled();
    // Empty when it did not start; then error() says why.
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    QString dir() const { return m_dir; }
    // The server's process, e.g. to stop it (SIGSTOP) as a hung server.
    qint64 processId() const { return m_process.processId(); }

    // The recorded utterances as {language, voice, text, rate, volume, pitch}.
    QList<QStringList> spoken() const;
    int finishedCount() const;
    QByteArray lastWav() const;

private:
    QProcess m_process;
    QString m_dir;
    QString m_address;
    QString m_error;
};

// The largest absolute sample of a 16-bit PCM WAV file; -1 when it is not one.
int peakOfWav(const QByteArray &wav);

}  // namespace quorvel::test
