#pragma once

#include <QException>
#include <QString>
#include <string>

namespace quorvel {

// A failure of the printers plug-in, carried across threads by a QFuture.
class PrinterError : public QException {
public:
    explicit PrinterError(const QString &message) : m_what(message.toStdString()) {}
    const char *what() const noexcept override { return m_what.c_str(); }
    QString message() const { return QString::fromStdString(m_what); }
    void raise() const override { throw *this; }
    PrinterError *clone() const override { return new PrinterError(*this); }

private:
    std::string m_what;
};

}  // namespace quorvel
