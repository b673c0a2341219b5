#include "PocketsphinxRecognizer.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace quendle {

namespace {

struct DecoderFree {
    void operator()(ps_decoder_t* decoder) const { ps_free(decoder); }
};
struct ConfigFree {
    void operator()(cmd_ln_t* config) const { cmd_ln_free_r(config); }
};

// A tenth of a second per call, so that a stop request is seen soon.
constexpr size_t chunkFrames = 1600;

// The caller keeps from + count within samples. NaN and infinities become silence and the rest is
// clamped first, since a value outside the int16 range would not survive the cast: 0.5 gives
// 16384, 2.0 gives 32767 and -1.0 gives -32767.
std::vector<int16> pcm(const std::vector<float>& samples, size_t from, size_t count)
{
    std::vector<int16> chunk(count);
    for (size_t i = 0; i < count; ++i) {
        const float sample = samples[from + i];
        const float clamped = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
        chunk[i] = int16(std::lround(clamped * 32767.0f));
    }
    return chunk;
}

// Silence, breath and noise markers are no words; "word(2)" is an alternative pronunciation.
std::optional<QString> spokenWord(const char* raw)
{
    QString word = QString::fromUtf8(raw);
    if (word.isEmpty() || word.startsWith(u'<') || word.startsWith(u'[') || word.startsWith(u'+'))
        return std::nullopt;
    const qsizetype variant = word.indexOf(u'(');
    // "read(2)" is cut at index 4 to "read"; a bracket at index 0 is left, as cutting there would
    // leave an empty word.
    if (variant > 0)
        word.truncate(variant);
    return word;
}

} // namespace

PocketsphinxRecognizer::PocketsphinxRecognizer(QString modelFolder)
    : m_modelFolder(std::move(modelFolder))
{
}

bool PocketsphinxRecognizer::isInstalled() const
{
    const QDir folder(m_modelFolder);
    return QFileInfo(folder.filePath(QStringLiteral("en-us/mdef"))).isFile()
        && QFileInfo(folder.filePath(QStringLiteral("en-us.lm.bin"))).isFile()
        && QFileInfo(folder.filePath(QStringLiteral("cmudict-en-us.dict"))).isFile();
}

std::optional<QString> PocketsphinxRecognizer::supportedLocale(const QLocale& locale) const
{
    // The region is ignored, so en-GB also gets "en-US", the one string that recognize accepts.
    if (locale.language() != QLocale::English || !isInstalled())
        return std::nullopt;
    return QStringLiteral("en-US");
}

std::optional<QStringList> PocketsphinxRecognizer::recognize(
    const QString& locale, const std::vector<float>& samples, const StopRequested& stopRequested)
{
    if (locale != QStringLiteral("en-US"))
        return std::nullopt;
    err_set_logfp(nullptr);
    const QDir folder(m_modelFolder);
    const QByteArray hmm = folder.filePath(QStringLiteral("en-us")).toLocal8Bit();
    const QByteArray lm = folder.filePath(QStringLiteral("en-us.lm.bin")).toLocal8Bit();
    const QByteArray dict = folder.filePath(QStringLiteral("cmudict-en-us.dict")).toLocal8Bit();
    std::unique_ptr<cmd_ln_t, ConfigFree> config(
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
            "-dict", dict.constData(), "-samprate", "16000", "-logfn", "/dev/null", nullptr));
    if (!config)
        return std::nullopt;
    std::unique_ptr<ps_decoder_t, DecoderFree> decoder(ps_init(config.get()));
    if (!decoder || ps_start_utt(decoder.get()) < 0)
        return std::nullopt;
    for (size_t from = 0; from < samples.size(); from += chunkFrames) {
        if (stopRequested())
            return QStringList();
        const auto chunk = pcm(samples, from, std::min(chunkFrames, samples.size() - from));
        ps_process_raw(decoder.get(), chunk.data(), chunk.size(), FALSE, FALSE);
    }
    // Ending the utterance runs a second pass over everything heard, and the hypothesis a third
    // over its lattice: after a long recording, seconds of work nobody may wait for any more.
    // Neither can be interrupted, so the question comes before each.
    if (stopRequested())
        return QStringList();
    ps_end_utt(decoder.get());
    if (stopRequested())
        return QStringList();
    QStringList words;
    for (ps_seg_t* segment = ps_seg_iter(decoder.get()); segment; segment = ps_seg_next(segment)) {
        if (const auto word = spokenWord(ps_seg_word(segment)))
            words.append(*word);
    }
    return words;
}

} // namespace quendle
