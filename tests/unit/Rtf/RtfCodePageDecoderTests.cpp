#include "Capture/RtfCodePageDecoder.h"

#include <QString>

#include <gtest/gtest.h>

TEST(RtfCodePageDecoder, KeepsABoundedNumberOfConvertersAndReopensThoseItDropped) {
    RtfCodePageDecoder decoder;
    const auto decoded = [&](int codePage) {
        QString out;
        decoder.decode(codePage, "\xc0", 1, out);
        return out;
    };
    EXPECT_EQ(decoded(1251), QString::fromUtf16(u"А"));
    for (int codePage = 100000; codePage < 101000; ++codePage) {
        EXPECT_EQ(decoded(codePage), QString::fromUtf16(u"À"));
        ASSERT_LE(decoder.keptConverterCount(), RtfCodePageDecoder::maxKeptConverters);
    }
    EXPECT_EQ(decoder.keptConverterCount(), RtfCodePageDecoder::maxKeptConverters);
    // Dropped long ago, opened again as good as new.
    EXPECT_EQ(decoded(1251), QString::fromUtf16(u"А"));

    // A code page in steady use keeps decoding right while others come and go.
    for (int codePage = 200000; codePage < 200100; ++codePage) {
        EXPECT_EQ(decoded(1253), QString::fromUtf16(u"ΐ"));
        EXPECT_EQ(decoded(codePage), QString::fromUtf16(u"À"));
    }
    EXPECT_EQ(decoder.keptConverterCount(), RtfCodePageDecoder::maxKeptConverters);
}
