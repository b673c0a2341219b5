#pragma once

#include "Platform/Application/ApplicationActivation.h"

namespace quendle {

// The GUI application's state turning active.
class QtApplicationActivation final : public ApplicationActivation {
    Q_OBJECT

public:
    explicit QtApplicationActivation(QObject* parent = nullptr);
};

} // namespace quendle
