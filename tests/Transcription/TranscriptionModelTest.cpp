#include "Transcription/TranscriptionModel.h"

#include "support/ScopedIcuLocale.h"

#include <gtest/gtest.h>

using namespace quendle;

namespace {

TEST(TranscriptionModelTest, HourlyPriceIsUsDollarsInTheUsersLocale)
{
    const TranscriptionModel model = TranscriptionModel::gptTranscribe;
    EXPECT_DOUBLE_EQ(model.pricePerHourUSD(), 0.27);
    struct Case {
        const char* locale;
        QString expected;
    };
    const Case cases[] = {
        { "en_US", QStringLiteral("$0.27 per hour") },
        { "de_DE", QStringLiteral("0,27\u00a0$ per hour") },
        { "fr_FR", QStringLiteral("0,27\u00a0$US per hour") },
        { "de_CH", QStringLiteral("$\u00a00.27 per hour") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        test::ScopedIcuLocale locale(c.locale);
        EXPECT_EQ(model.pricePerHourText(), c.expected);
    }
}

TEST(TranscriptionModelTest, TheOnlyModelIsNamedByItsRawValue)
{
    EXPECT_EQ(TranscriptionModel::fromRaw(QStringLiteral("gpt-transcribe")),
        TranscriptionModel::gptTranscribe);
    EXPECT_EQ(TranscriptionModel::fromRaw(QStringLiteral("whisper-1")), std::nullopt);
    EXPECT_EQ(TranscriptionModel(TranscriptionModel::gptTranscribe).id(),
        QStringLiteral("gpt-transcribe"));
}

} // namespace
