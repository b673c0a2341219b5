#pragma once

#include <QByteArray>
#include <QString>

namespace quendle {

// A multipart/form-data body, built part by part. Names, file names and values go in as UTF-8
// exactly as given: nothing is escaped or quoted beyond the double quotes around names. Lines
// end in CRLF.
class MultipartBody {
public:
    explicit MultipartBody(QString boundary);

    const QString& boundary() const { return m_boundary; }
    // "multipart/form-data; boundary=<boundary>"
    QString contentType() const;

    void addField(const QString& name, const QString& value);
    void addFile(const QString& name, const QString& filename, const QString& contentType,
        const QByteArray& data);
    // The parts followed by the closing boundary; the builder itself is left as it was.
    QByteArray finalized() const;

private:
    void appendBoundaryLine();
    void append(const QString& text);

    QString m_boundary;
    QByteArray m_body;
};

} // namespace quendle
