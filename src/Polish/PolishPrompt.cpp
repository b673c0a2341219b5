/*
 * Loads the polishing templates and fills them into one system prompt. templates() reads every
 * file up front through resource(), so a missing or badly encoded one throws there; fill() does no
 * file work and only replaces text.
 */
#include "PolishPrompt.h"

#include "Support/Localized.h"
#include "Support/Text.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace quendle {

QString PolishPrompt::Failure::localizedDescription() const
{
    return localized("The polishing prompt is missing from the program’s files.");
}

PolishPrompt::Templates PolishPrompt::templates(const QString& folder)
{
    Templates templates;
    for (const TextStyle style : TextStyle::allCases())
        templates.styles[style]
            = text::trimmed(resource(QStringLiteral("style-") + style.rawValue(), folder));
    templates.prompt = resource(QStringLiteral("polish"), folder);
    return templates;
}

QString PolishPrompt::fill(const Templates& templates, const PolishContext& context)
{
    // templates() loads all styles, so the fallbacks serve a map that was filled some other way.
    auto style = templates.styles.find(context.style);
    if (style == templates.styles.end())
        style = templates.styles.find(TextStyle::plain);
    const QString styleText = style == templates.styles.end() ? QString() : style->second;
    QString prompt = templates.prompt;
    prompt.replace(QStringLiteral("{{VOCABULARY}}"), context.vocabularyLine());
    prompt.replace(QStringLiteral("{{STYLE}}"), styleText);
    prompt.replace(QStringLiteral("{{APP_CONTEXT}}"), context.applicationLine());
    return prompt;
}

QString PolishPrompt::resource(const QString& name, const QString& folder)
{
    QFile file(QDir(folder).filePath(name + QStringLiteral(".md")));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure();
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the file an error as well. The decoding
    // happens on conversion to QString, so hasError() must be asked after `text` is built.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw Failure();
    return text;
}

} // namespace quendle
