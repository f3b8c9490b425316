#include "app/utils/money.h"

#include <QLocale>
#include <cmath>

namespace quorvel {

const QString Money::kRupeeSign = QStringLiteral("\u20B9");

namespace {

// "-0", "-0.0", "-0.00": a negative value that rounds to zero is written
// without its sign.
QString withoutNegativeZero(QString text)
{
    if (text.startsWith(u'-')) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != u'0' && c != u'.') {
                allZero = false;
                break;
            }
        }
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

void requireFinite(double value)
{
    if (!std::isfinite(value))
        throw Money::NotANumber("amount is not a finite number: " + QByteArray::number(value));
}

const QString kNoFigure = QStringLiteral("\u2014");

}  // namespace

QString Money::fixed(double value, int decimals)
{
    requireFinite(value);
    // QString::number works from the exact binary value and rounds an exact
    // tie away from zero (unlike printf, which rounds it to even).
    return withoutNegativeZero(QString::number(value, 'f', qMax(0, decimals)));
}

bool Money::showable(double value)
{
    // Beyond 2^62 a double is no sensible number of rupees and llround would
    // be undefined.
    return std::isfinite(value) && std::fabs(value) < 4.6e18;
}

qint64 Money::roundWhole(double value)
{
    requireFinite(value);
    if (!showable(value))
        throw NotANumber("amount out of range: " + QByteArray::number(value));
    return std::llround(value);  // half away from zero
}

QString Money::whole(double value)
{
    return QString::number(roundWhole(value));  // through an integer: never "-0"
}

QString Money::shortest(double value)
{
    requireFinite(value);
    return withoutNegativeZero(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

QString Money::rupees(double value)
{
    return showable(value) ? kRupeeSign + whole(value) : kRupeeSign + kNoFigure;
}

QString Money::rupeesFixed(double value, int decimals)
{
    return showable(value) ? kRupeeSign + fixed(value, decimals) : kRupeeSign + kNoFigure;
}

QString Money::rupeesShortest(double value)
{
    return showable(value) ? kRupeeSign + shortest(value) : kRupeeSign + kNoFigure;
}

QString Money::minusRupees(double value)
{
    return u'-' + rupees(value);
}

QString Money::minusRupeesFixed(double value, int decimals)
{
    return u'-' + rupeesFixed(value, decimals);
}

QString Money::printRs(double value)
{
    return QStringLiteral("Rs") + whole(value);
}

QString Money::printMinusRs(double value)
{
    return QStringLiteral("-Rs") + whole(value);
}

QString Money::printPlusRs(double value)
{
    return QStringLiteral("+Rs") + whole(value);
}

}  // namespace quorvel
