#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace quendle {

class UserDefaults;

// Automatic language detection, or one or two picked language codes out of 57. Stored under
// "spokenLanguages" as data holding {"automatic": Boolean, "picked": [codes]}.
struct SpokenLanguages {
    bool automatic = true;
    QStringList picked;

    // The normalising constructor: keeps supported codes, removes repeated codes keeping the
    // last occurrence, fills an empty pick with defaultPicked() and keeps the last two.
    static SpokenLanguages make(bool automatic, const QStringList& picked);
    static SpokenLanguages defaultValue();
    static SpokenLanguages load(const UserDefaults& defaults);
    void save(UserDefaults& defaults) const;

    void toggle(const QString& code);
    QStringList apiCodes() const;
    QStringList ordered(const QLocale& locale) const;
    // "Auto · more than 50 languages", or the picked languages' names in pick order.
    QString summary(const QLocale& locale = QLocale()) const;

    static const QStringList& popular();
    static const QStringList& rest();
    static bool isSupported(const QString& code);
    static QString name(const QString& code, const QLocale& locale);
    static std::optional<QString> nativeName(const QString& code, const QLocale& locale);
    // From the user's preferred languages (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).
    static QStringList defaultPicked();
    static QStringList defaultPicked(const QStringList& preferredLanguages);
    static QStringList preferredLanguages();

    bool operator==(const SpokenLanguages&) const = default;
};

} // namespace quendle
