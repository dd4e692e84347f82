#pragma once
// Opening a file or address with the desktop's default program. The outcome is not examined.

#include <QUrl>

namespace orbasel {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void Open(const QUrl& url) = 0;
};

class QtDesktop final : public Desktop {
public:
    void Open(const QUrl& url) override;
};

}  // namespace orbasel
