#pragma once

#include <QString>
#include <QtGlobal>

namespace quorvel {

// Money is a double of rupees. Every amount text goes through these helpers:
// fixed decimals are taken from the exact binary value with an exact tie
// rounded away from zero (33.25 -> "33.3", while 2.675, stored just below the
// tie, gives "2.67"); whole rupees round half away from zero (-0.5 -> -1);
// no text is ever "-0" or "-0.00"; no grouping separators.
class Money {
public:
    // Thrown for a value that is not a finite number (or, for whole rupees,
    // one too large to be a whole number of rupees).
    class NotANumber;

    // True for a finite value small enough to be a whole number of rupees
    // (what roundWhole and whole accept).
    static bool showable(double value);

    // Fixed-point text with exactly `decimals` decimals ("33.3", "-5.00").
    static QString fixed(double value, int decimals);
    // Rounded half away from zero.
    static qint64 roundWhole(double value);
    // Whole rupees as text ("101", "-1", never "-0").
    static QString whole(double value);
    // Shortest decimal text that reads back as the same double ("120", "66.5").
    static QString shortest(double value);

    // On-screen forms with the rupee sign; the minus sign of a negative value
    // follows the sign ("₹-5.00"). A value that is not showable (not a finite
    // number, or beyond any whole number of rupees) is written as "₹—" (never
    // a made-up figure).
    static QString rupees(double value);                    // "₹101"
    static QString rupeesFixed(double value, int decimals); // "₹33.30"
    static QString rupeesShortest(double value);            // "₹66.5"
    static QString minusRupees(double value);               // "-₹15"
    static QString minusRupeesFixed(double value, int decimals);  // "-₹20.00"

    // Printed-bill forms: "Rs" and whole rupees. These throw NotANumber for a
    // value that is not a finite number, so a bill never prints a wrong figure.
    static QString printRs(double value);       // "Rs263"
    static QString printMinusRs(double value);  // "-Rs20"
    static QString printPlusRs(double value);   // "+Rs10"

    static const QString kRupeeSign;  // "₹"
    // The largest amount a bill, an expense or a price can hold (the back
    // end refuses more).
    static constexpr double kMaxAmount = 10'000'000.0;
};

class Money::NotANumber : public std::exception {
public:
    explicit NotANumber(QByteArray what) : m_what(std::move(what)) {}
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

}  // namespace quorvel
