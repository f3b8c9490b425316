#include "app/utils/capability_profile.h"
#include "app/utils/escpos_generator.h"
#include "escpos_decoder.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::EscPosDecoder;
using quorvel::test::PaperItem;
using Align = EscPosStyle::Align;

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

EscPosGenerator fresh() { return EscPosGenerator(CapabilityProfile::load(QStringLiteral("default"))); }

TEST(EscPosGenerator, DefaultProfileIsBundledAndOthersAreNot)
{
    EXPECT_EQ(CapabilityProfile::load(QStringLiteral("default")).name(), QStringLiteral("default"));
    EXPECT_EQ(CapabilityProfile::load(QStringLiteral("default")).widthDots(), 384);
    EXPECT_THROW(CapabilityProfile::load(QStringLiteral("no-such-printer")), CapabilityProfile::Missing);
}

TEST(EscPosGenerator, ColumnPositionsAndCapacities)
{
    struct Span { int s, e, capacity; };
    const Span spans[] = {{0, 6, 15}, {6, 8, 4}, {8, 12, 10}, {0, 7, 18}, {7, 8, 2}, {0, 8, 20}, {6, 9, 7}, {9, 12, 7}};
    for (const auto &sp : spans)
        EXPECT_EQ(EscPosGenerator::columnCapacity(sp.s, sp.e), sp.capacity) << sp.s << ".." << sp.e;

    EXPECT_EQ(EscPosGenerator::textStart(8, 12, Align::Right, 5), 318);
    EXPECT_EQ(EscPosGenerator::textStart(6, 8, Align::Center, 3), 203);  // 202.5 rounded away
    EXPECT_EQ(EscPosGenerator::textStart(7, 8, Align::Center, 1), 231);
    EXPECT_EQ(EscPosGenerator::textStart(6, 9, Align::Center, 3), 219);
    EXPECT_EQ(EscPosGenerator::textStart(9, 12, Align::Right, 5), 318);
    EXPECT_EQ(EscPosGenerator::textStart(0, 12, Align::Right, 40), 0);   // negative start becomes 0
    EXPECT_EQ(EscPosGenerator::textStart(3, 6, Align::Left, 2), 95);
}

TEST(EscPosGenerator, OperationBytes)
{
    struct Case {
        const char *name;
        std::function<void(EscPosGenerator &)> op;
        const char *bytes;
    };
    const Case cases[] = {
        {"text left", [](auto &g) { g.text("Hi"); }, "1b24000 01c2e48690a"},
        {"empty lines", [](auto &g) { g.emptyLines(3); }, "0a0a0a"},
        {"no empty lines", [](auto &g) { g.emptyLines(0); }, ""},
        {"feed", [](auto &g) { g.feed(2); }, "1b6402"},
        {"cut", [](auto &g) { g.cut(); }, "0a0a0a0a0a1d5630"},
        {"beep", [](auto &g) { g.beep(); }, "1b420301"},
        {"styled", [](auto &g) { g.text("A", {Align::Right, true, true, 3}); }, "1b2400001b61321b45011b2d011d21021c2e410a"},
        {"centre twice sends ESC a once",
         [](auto &g) { g.text("A", EscPosStyle::center()); g.text("B", EscPosStyle::center()); },
         "1b2400001b61311c2e410a" "1b2400001c2e420a"},
        {"centre then left",
         [](auto &g) { g.text("A", EscPosStyle::center()); g.text("B"); },
         "1b2400001b61311c2e410a" "1b2400001b61301c2e420a"},
        {"continuation row",
         [](auto &g) { g.row({{8, "Customer: Walk-in", EscPosStyle::left(true)}, {4, "05/03/25 09:07", EscPosStyle::right()}}); },
         "1b2400001b45011c2e" "437573746f6d65723a2057616c6b2d696e" "1b2402011b61321b45001c2e" "30352f30332f32352030" "0a"
         "1b2400001b61301b45011c2e" "1b24 4a011b61321b45001c2e" "393a3037" "0a"},
    };
    for (const auto &c : cases) {
        EscPosGenerator g = fresh();
        c.op(g);
        QByteArray expected = hex(QByteArray(c.bytes).replace(' ', "").constData());
        EXPECT_EQ(g.bytes().toHex(' '), expected.toHex(' ')) << c.name;
    }
}

TEST(EscPosGenerator, RowsOverflowByBytesAndMustTotalTwelve)
{
    EscPosGenerator g = fresh();
    g.row({{7, "Tea", {}}, {1, "100", EscPosStyle::center()}, {4, "Rs12345678901", EscPosStyle::right()}});
    const QList<PaperItem> paper = EscPosDecoder::decode(g.bytes());
    ASSERT_EQ(paper.size(), 2);
    EXPECT_EQ(paper[0].text(), QStringLiteral("Tea | 10 | Rs12345678"));
    EXPECT_EQ(paper[1].text(), QStringLiteral(" | 0 | 901"));
    EXPECT_EQ(paper[1].segments[2].endX(), 378);  // right edge kept on the continuation

    EscPosGenerator bad = fresh();
    EXPECT_THROW(bad.row({{6, "a", {}}, {5, "b", {}}}), EscPosGenerator::Error);
    EXPECT_THROW(bad.row({{13, "a", {}}, {-1, "b", {}}}), EscPosGenerator::Error);
}

TEST(EscPosGenerator, EncodingMapsQuotesAndRefusesWhatLatin1CannotHold)
{
    EXPECT_EQ(EscPosGenerator::encode(QStringLiteral("it’s ´x» •é")), QByteArray("it's 'x\" .\xE9"));
    EXPECT_THROW(EscPosGenerator::encode(QStringLiteral("₹5")), EscPosGenerator::Error);
    EscPosGenerator g = fresh();
    EXPECT_THROW(g.text(QStringLiteral("पनीर")), EscPosGenerator::Error);
    EXPECT_TRUE(g.bytes().isEmpty());  // nothing half-written
}

TEST(EscPosGenerator, RasterImageIsBandedAndPaddedWithAWholeBlankBand)
{
    struct Case { int w, h, paddedHeight; };
    for (const Case c : {Case{16, 48, 72}, Case{10, 50, 72}, Case{384, 192, 216}, Case{3, 1, 24}}) {
        QImage img(c.w, c.h, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int y = 0; y < c.h; ++y)
            img.setPixel(0, y, qRgb(0, 0, 0));            // left edge black
        img.setPixel(c.w - 1, c.h - 1, qRgb(0, 0, 0));   // one dot bottom right
        EscPosGenerator g = fresh();
        g.image(img);
        g.text("after", EscPosStyle::center());
        const QByteArray &b = g.bytes();
        EXPECT_TRUE(b.startsWith(hex("1b61311c2e1b3300"))) << b.left(12).toHex(' ').constData();
        EXPECT_EQ(b.count(hex("1b2a21")), c.paddedHeight / 24);
        const QList<PaperItem> paper = EscPosDecoder::decode(b);
        ASSERT_EQ(paper.size(), 2);
        ASSERT_EQ(paper[0].kind, PaperItem::Image);
        const QImage out = paper[0].image;
        EXPECT_EQ(out.size(), QSize(c.w, c.paddedHeight));
        for (int y = 0; y < out.height(); ++y) {
            EXPECT_EQ(qGray(out.pixel(0, y)) < 128, y < c.h) << y;
        }
        EXPECT_LT(qGray(out.pixel(c.w - 1, c.h - 1)), 128);
        // The state after the image is centred: no second ESC a for the text.
        EXPECT_TRUE(b.endsWith(hex("1b2400001c2e61667465720a")));
    }
    EscPosGenerator g = fresh();
    EXPECT_THROW(g.image(QImage(385, 10, QImage::Format_RGB32)), EscPosGenerator::Error);
}

TEST(EscPosDecoder, RejectsBytesTheGeneratorNeverSends)
{
    EXPECT_THROW(EscPosDecoder::decode(hex("1b40")), EscPosDecoder::Error);        // ESC @
    EXPECT_THROW(EscPosDecoder::decode(hex("1b240000410a")), EscPosDecoder::Error); // text without FS .
    EXPECT_THROW(EscPosDecoder::decode(hex("1b2400001c2e41")), EscPosDecoder::Error); // unterminated
    EXPECT_THROW(EscPosDecoder::decode(hex("07")), EscPosDecoder::Error);
}

}  // namespace
