#pragma once

#include <QSslConfiguration>

namespace quendle::test {

// A certificate for 127.0.0.1, made once per test process, that this process's clients trust
// from the first call on: local servers speak HTTPS as the real hosts do.
class LocalTls {
public:
    // What a server on 127.0.0.1 presents.
    static QSslConfiguration serverConfiguration();
};

} // namespace quendle::test
