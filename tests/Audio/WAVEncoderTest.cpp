/*
 * Checks the encoding of float samples as 16-bit mono WAV data. The output is compared with a
 * header assembled here byte by byte, and samples are read back from behind it. The expected
 * values follow from clamping to the range -1 to 1, multiplying by 32767 and dropping the
 * fraction.
 */
#include "Audio/WAVEncoder.h"

#include "Audio/Recording.h"

#include <QtEndian>
#include <cmath>
#include <gmock/gmock.h>
#include <limits>
#include <vector>

using namespace quendle;

namespace {

// Fits mono 16-bit audio at 16000 Hz only; the sample count changes nothing but the two size
// fields.
QByteArray expectedHeader(quint32 sampleCount)
{
    const quint32 dataSize = 2 * sampleCount;
    QByteArray header;
    const auto u32 = [&](quint32 v) {
        for (int shift = 0; shift < 32; shift += 8)
            header.append(char((v >> shift) & 0xff));
    };
    const auto u16 = [&](quint16 v) {
        header.append(char(v & 0xff));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and length: 44 - 8 = 36, plus the data.
    u32(36 + dataSize);
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    // Bytes per second: 16000 frames of one 2-byte sample.
    u32(32000);
    u16(2);
    u16(16);
    header.append("data");
    u32(dataSize);
    return header;
}

qint16 sampleAt(const QByteArray& wav, int index)
{
    // Skips the 44 header bytes and two bytes for each earlier sample.
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * index);
}

} // namespace

TEST(WAVEncoder, NoSamplesGiveTheBare44ByteHeader)
{
    const auto wav = WAVEncoder::encode({}, 16000);
    EXPECT_EQ(wav, expectedHeader(0));
    EXPECT_EQ(wav.size(), 44);
    EXPECT_EQ(wav.mid(4, 4), QByteArray::fromHex("24000000"));
    EXPECT_EQ(wav.mid(40, 4), QByteArray::fromHex("00000000"));
    // Rate and byte rate, low byte first: 0x3e80 is 16000 and 0x7d00 is 32000.
    EXPECT_EQ(wav.mid(24, 8), QByteArray::fromHex("803e0000007d0000"));
}

TEST(WAVEncoder, SamplesFollowTheHeaderLowByteFirst)
{
    const std::vector<float> samples { 0.0f, 0.5f, -0.5f, 1.0f };
    const auto wav = WAVEncoder::encode(samples, 16000);
    EXPECT_EQ(wav.left(44), expectedHeader(4));
    // Read as little-endian pairs: 0, 0x3fff = 16383, 0xc001 = -16383 and 0x7fff = 32767.
    EXPECT_EQ(wav.mid(44), QByteArray::fromHex("0000ff3f01c0ff7f"));

    const auto one = WAVEncoder::encode(std::vector<float> { 0.0f }, 16000);
    EXPECT_EQ(one.size(), 46);
    EXPECT_EQ(one.right(2), QByteArray::fromHex("0000"));
}

TEST(WAVEncoder, ConvertsSamplesToInt16ByClampingAndTruncating)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Truncation goes towards zero: -0.99999 * 32767 is about -32766.67 and gives -32766, while
    // 0.00002 gives 0.66 and so 0. NaN becomes 0, and -32768 is not reached even by -inf.
    const std::vector<std::pair<float, qint16>> table {
        { 2.0f, 32767 },
        { 1.0f, 32767 },
        { -1.0f, -32767 },
        { -3.0f, -32767 },
        { 0.5f, 16383 },
        { -0.5f, -16383 },
        { -0.99999f, -32766 },
        { 0.0f, 0 },
        { -0.0f, 0 },
        { 0.00002f, 0 },
        { -0.00004f, -1 },
        { inf, 32767 },
        { -inf, -32767 },
        { nan, 0 },
        { -nan, 0 },
    };
    // Samples are converted in blocks and one by one at the end: shifting the table by up to a
    // block's length sends every value through both.
    for (int lead = 0; lead < 8; ++lead) {
        std::vector<float> samples(size_t(lead), 0.0f);
        for (const auto& [sample, _] : table)
            samples.push_back(sample);
        const auto wav = WAVEncoder::encode(samples, 16000);
        ASSERT_EQ(wav.size(), 44 + 2 * qsizetype(samples.size()));
        for (size_t i = 0; i < table.size(); ++i)
            EXPECT_EQ(sampleAt(wav, lead + int(i)), table[i].second)
                << "sample " << table[i].first << " after " << lead;
    }
}

TEST(WAVEncoder, RecordingWavDataEncodesItsSamplesAtItsRate)
{
    Recording recording;
    recording.samples.assign(16000, 0.25f);
    const auto wav = recording.wavData();
    // 44 header bytes plus 2 * 16000.
    EXPECT_EQ(wav.size(), 32044);
    EXPECT_EQ(wav.left(44), expectedHeader(16000));
    // 0.25 * 32767 = 8191.75, truncated.
    EXPECT_EQ(sampleAt(wav, 0), 8191);
    EXPECT_EQ(sampleAt(wav, 15999), 8191);
}
