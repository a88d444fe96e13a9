#pragma once

#include <QString>

namespace kestrom {

// Opens a document or web address with the desktop's own program.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool open(const QString& target) = 0;
};

}  // namespace kestrom
