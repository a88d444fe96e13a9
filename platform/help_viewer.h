#pragma once

namespace kestrom {

// Opens the program's help; false when it cannot be shown.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual bool showContents() = 0;
    virtual bool showTopic(int topic) = 0;
};

}  // namespace kestrom
