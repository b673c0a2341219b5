#pragma once

#include <QString>

namespace quendle {

// A sentence the user reads, in the user's language. The English text is its own key, and the
// whole program translates in one context, so a sentence reads the same wherever it is shown.
QString localized(const char* text);

} // namespace quendle
