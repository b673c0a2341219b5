/*
 * Checks the two halves of building a polishing prompt: loading the template files from a folder
 * and filling their placeholders from a context. The loading tests write a complete set of
 * templates to a temporary folder and then spoil one file at a time, while the filling tests set
 * up the templates in memory. The lines derived from the context are tested first, because they
 * are what fill() inserts.
 */
#include "Polish/PolishPrompt.h"

#include "Polish/PolishContext.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendle;

namespace {

// Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the file
// is flushed and closed when it goes out of scope.
void write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Style texts are padded with blank lines and spaces on purpose: style-lively.md holds "\n  Write
// it lively.\n\n", which shows whether loading trims it.
void writeAllTemplates(const QTemporaryDir& dir)
{
    write(dir, QStringLiteral("polish.md"),
        "Terms: {{VOCABULARY}}\nStyle: {{STYLE}}\nWhere: {{APP_CONTEXT}}\n");
    for (const TextStyle style : TextStyle::allCases())
        write(dir, QStringLiteral("style-%1.md").arg(style.rawValue()),
            "\n  Write it " + style.rawValue().toUtf8() + ".\n\n");
}

TEST(PolishContextTest, DerivesTheVocabularyAndApplicationLines)
{
    PolishContext context;
    EXPECT_EQ(context.vocabularyLine(), QStringLiteral("none"));
    EXPECT_EQ(context.applicationLine(), QStringLiteral("unknown"));
    context.vocabulary = { QStringLiteral("Brenvik"), QStringLiteral("Zoë") };
    EXPECT_EQ(context.vocabularyLine(), QStringLiteral("Brenvik, Zoë"));
    context.focusedRole = QStringLiteral("text");
    EXPECT_EQ(context.applicationLine(), QStringLiteral("focused field text"));
    context.appBundleID = QStringLiteral("org.gnome.gedit");
    EXPECT_EQ(context.applicationLine(),
        QStringLiteral("application org.gnome.gedit, focused field text"));
    context.focusedRole.reset();
    EXPECT_EQ(context.applicationLine(), QStringLiteral("application org.gnome.gedit"));
}

TEST(PolishPromptTest, TheProgramsOwnTemplatesLoadWithTheirPlaceholders)
{
    const PolishPrompt::Templates templates = PolishPrompt::templates();
    for (const QString& placeholder : { QStringLiteral("{{VOCABULARY}}"),
             QStringLiteral("{{STYLE}}"), QStringLiteral("{{APP_CONTEXT}}") })
        EXPECT_TRUE(templates.prompt.contains(placeholder)) << placeholder.toStdString();
    // Tied to the number of styles, so adding a style means adding its template and raising this
    // count.
    ASSERT_EQ(templates.styles.size(), 4u);
    for (const auto& [style, text] : templates.styles) {
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(text, text.trimmed());
    }
}

TEST(PolishPromptTest, TrimsTheStyleTextsButNotThePrompt)
{
    QTemporaryDir dir;
    writeAllTemplates(dir);
    const auto templates = PolishPrompt::templates(dir.path());
    EXPECT_EQ(templates.prompt,
        QStringLiteral("Terms: {{VOCABULARY}}\nStyle: {{STYLE}}\nWhere: {{APP_CONTEXT}}\n"));
    EXPECT_EQ(templates.styles.at(TextStyle::lively), QStringLiteral("Write it lively."));
}

TEST(PolishPromptTest, AMissingOrUnreadableTemplateFailsTheWholeLoad)
{
    // Empty bytes mean that the file is removed, others replace its content. In "caf\xe9 latin-1"
    // the byte e9 opens a multi-byte UTF-8 sequence, but a space follows it.
    const std::vector<std::pair<QString, QByteArray>> spoilers {
        { QStringLiteral("style-lively.md"), QByteArray() }, // removed
        { QStringLiteral("polish.md"), QByteArray() }, // removed
        { QStringLiteral("style-chat.md"), "caf\xe9 latin-1" }, // not UTF-8
    };
    for (const auto& [name, bytes] : spoilers) {
        QTemporaryDir dir;
        writeAllTemplates(dir);
        if (bytes.isEmpty())
            QFile::remove(dir.filePath(name));
        else
            write(dir, name, bytes);
        try {
            PolishPrompt::templates(dir.path());
            // Reached only when loading did not throw. It is not fatal, so the remaining spoilers
            // are still tried.
            ADD_FAILURE() << name.toStdString();
        } catch (const PolishPrompt::Failure& failure) {
            EXPECT_EQ(failure.localizedDescription(),
                QStringLiteral("The polishing prompt is missing from the program’s files."));
        }
    }
}

TEST(PolishPromptTest, FillsThePlaceholdersInOrder)
{
    PolishPrompt::Templates templates;
    templates.prompt
        = QStringLiteral("V={{VOCABULARY}} S={{STYLE}} A={{APP_CONTEXT}} again {{STYLE}}");
    templates.styles = { { TextStyle::plain, QStringLiteral("plain text") },
        { TextStyle::chat, QStringLiteral("chatty") } };
    // The second vocabulary word is itself a placeholder, which pins the order. The vocabulary
    // goes in first, and the later pass for {{APP_CONTEXT}} then fills the inserted word too,
    // giving "V=a, application app.id".
    PolishContext context { { QStringLiteral("a"), QStringLiteral("{{APP_CONTEXT}}") },
        QStringLiteral("app.id"), std::nullopt, TextStyle::chat };
    EXPECT_EQ(PolishPrompt::fill(templates, context),
        QStringLiteral("V=a, application app.id S=chatty A=application app.id again chatty"));

    context.style = TextStyle::lively; // missing: falls back to plain
    context.vocabulary = {};
    EXPECT_EQ(PolishPrompt::fill(templates, context),
        QStringLiteral("V=none S=plain text A=application app.id again plain text"));

    // With neither the wanted style nor plain present, the placeholder becomes empty text and
    // filling does not fail.
    templates.styles.erase(TextStyle::plain);
    EXPECT_EQ(PolishPrompt::fill(templates, context),
        QStringLiteral("V=none S= A=application app.id again "));

    // Placeholder names are case-sensitive, so the lower-case one stays in the text as it is.
    templates.prompt = QStringLiteral("No placeholders {{vocabulary}} here.");
    EXPECT_EQ(PolishPrompt::fill(templates, context), templates.prompt);
}

} // namespace
