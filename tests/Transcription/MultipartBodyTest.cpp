/*
 * Checks the bytes MultipartBody produces for a file and a text field, and that finalized() can be
 * called between additions without changing what was added.
 */
#include "Transcription/MultipartBody.h"

#include <gtest/gtest.h>

using namespace quendle;

TEST(MultipartBodyTest, BuildsTheBodyByteForByte)
{
    MultipartBody body(QStringLiteral("quendle-B"));
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    body.addFile(QStringLiteral("file"), QStringLiteral("audio.wav"), QStringLiteral("audio/wav"),
        QByteArray("RIFF\0\r\n", 7));
    body.addField(QStringLiteral("prompt"), QStringLiteral("Zoë, \"Brenvik\""));

    // 116 is the length of the file part, again needed for the zero byte: 13 + 45 + 22 + 27 + 9.
    // The data ends in its own line break, and the part's line break follows it.
    const QByteArray expected = QByteArray("--quendle-B\r\n"
                                           "Content-Disposition: form-data; name=\"file\"; "
                                           "filename=\"audio.wav\"\r\n"
                                           "Content-Type: audio/wav\r\n\r\n"
                                           "RIFF\0\r\n\r\n",
                                    116)
        + "--quendle-B\r\n"
          "Content-Disposition: form-data; name=\"prompt\"\r\n\r\n"
          "Zo\xc3\xab, \"Brenvik\"\r\n"
          "--quendle-B--\r\n";
    EXPECT_EQ(body.finalized(), expected);
    EXPECT_EQ(body.contentType(), QStringLiteral("multipart/form-data; boundary=quendle-B"));
}

TEST(MultipartBodyTest, FinalizingLeavesTheBuilderAsItWas)
{
    MultipartBody body(QStringLiteral("b"));
    EXPECT_EQ(body.finalized(), "--b--\r\n");
    body.addField(QStringLiteral("a"), QStringLiteral("1"));
    const QByteArray once = body.finalized();
    EXPECT_EQ(body.finalized(), once);
    body.addField(QStringLiteral("c"), QStringLiteral("2"));
    // The closing line, two dashes, b, two dashes and a line break, is 7 bytes. Without it, the
    // earlier body must be a prefix of the longer one.
    EXPECT_TRUE(body.finalized().startsWith(once.chopped(7)));
}
