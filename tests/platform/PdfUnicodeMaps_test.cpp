#include "platform/printing/PdfUnicodeMaps.h"

#include <gtest/gtest.h>

namespace {

// The shape of a ToUnicode map as Qt's PDF writer makes it, for a font that maps the radicals to
// the ideographs' glyphs (Noto Sans CJK): glyph 7 is 一 but reads as ⼀ (U+2F00).
TEST(PdfUnicodeMaps, radicals_given_for_ideograph_glyphs_become_the_ideographs_and_nothing_else_moves)
{
    const QByteArray before = "%PDF-1.4\n"
                              "8 0 obj\n<< /Type /Font\n/Subtype /Type0\n/ToUnicode 16 0 R>>\nendobj\n"
                              "16 0 obj\n<< /Length 999 >>\nstream\n"
                              "begincmap\n"
                              "1 beginbfchar\n<2F00> <2F47>\nendbfchar\n" // glyph 0x2F00: only the destination changes
                              "2 beginbfrange\n<0000> <0000> <0000>\n"
                              "<0001> <0008> [<2F47> <672C> <8A9E> <306E> <2F42> <5B57> <2F00> <2F08> ]\n"
                              "<0009> <0009> <2E80>\n" // a radical without an ideograph of its own stays
                              "endbfrange\nendcmap\n"
                              "endstream\nendobj\n"
                              "xref\n0 17\ntrailer\n";
    QByteArray pdf = before;
    EXPECT_EQ(PdfUnicodeMaps::unifyRadicals(pdf), 5);
    ASSERT_EQ(pdf.size(), before.size());
    EXPECT_TRUE(pdf.contains("<2F00> <65E5>\n")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("[<65E5> <672C> <8A9E> <306E> <6587> <5B57> <4E00> <4EBA> ]")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("<0009> <0009> <2E80>")) << pdf.toStdString();

    QByteArray compressed = before;
    compressed.replace("<< /Length 999 >>", "<< /Length 99 /Filter /FlateDecode >>");
    const QByteArray untouched = compressed;
    EXPECT_EQ(PdfUnicodeMaps::unifyRadicals(compressed), 0);
    EXPECT_EQ(compressed, untouched);
}

} // namespace
