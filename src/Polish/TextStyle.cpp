/*
 * Gives each text style its translated name and a sample of how it reads.
 */
#include "TextStyle.h"

#include "Support/Localized.h"

namespace quendle {

QString TextStyle::displayName() const
{
    switch (m_value) {
    case strict:
        return localized("Strict");
    case plain:
        return localized("Regular");
    case chat:
        return localized("Like in a chat");
    case lively:
        return localized("Lively");
    }
    return {};
}

// The samples are one message written four ways, so a translation must keep the differences:
// strict ends with a full stop, plain drops it, chat also drops the capitals and the first comma,
// lively uses exclamation marks.
QString TextStyle::sample() const
{
    switch (m_value) {
    case strict:
        return localized("Hey, are you free for lunch tomorrow? Let’s do 12 if that works.");
    case plain:
        return localized("Hey, are you free for lunch tomorrow? Let’s do 12 if that works");
    case chat:
        return localized("hey are you free for lunch tomorrow? let’s do 12 if that works");
    case lively:
        return localized("Hey! Are you free for lunch tomorrow? Let’s do 12 if that works!");
    }
    return {};
}

} // namespace quendle
