/*
 * Appends each part to one byte buffer as a boundary line, headers, an empty line, the content and
 * a CRLF, and adds the closing boundary only to the copy it hands out.
 */
#include "MultipartBody.h"

namespace quendle {

namespace {
constexpr char crlf[] = "\r\n";
}

// The boundary must not occur inside any part's content, or a receiver would end that part early.
MultipartBody::MultipartBody(QString boundary)
    : m_boundary(std::move(boundary))
{
}

QString MultipartBody::contentType() const
{
    return QStringLiteral("multipart/form-data; boundary=") + m_boundary;
}

void MultipartBody::addField(const QString& name, const QString& value)
{
    appendBoundaryLine();
    append(QStringLiteral("Content-Disposition: form-data; name=\"%1\"\r\n\r\n").arg(name));
    append(value);
    m_body.append(crlf);
}

void MultipartBody::addFile(const QString& name, const QString& filename,
    const QString& contentType, const QByteArray& data)
{
    appendBoundaryLine();
    append(QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"\r\n")
               .arg(name, filename));
    append(QStringLiteral("Content-Type: %1\r\n\r\n").arg(contentType));
    // File data goes in byte for byte, with no text conversion.
    m_body.append(data);
    m_body.append(crlf);
}

QByteArray MultipartBody::finalized() const
{
    // Because m_body stays open, more parts can follow and this can be called again.
    return m_body + "--" + m_boundary.toUtf8() + "--" + crlf;
}

void MultipartBody::appendBoundaryLine()
{
    append(QStringLiteral("--") + m_boundary + QStringLiteral("\r\n"));
}

void MultipartBody::append(const QString& text)
{
    m_body.append(text.toUtf8());
}

} // namespace quendle
