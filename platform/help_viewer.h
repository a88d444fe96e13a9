#pragma once

class QString;

namespace kestrom {

// Opens the program's help; false when it cannot be shown.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual bool showContents() = 0;
    virtual bool showTopic(int topic) = 0;
    // The section of the help file with that anchor name ("export-wizard").
    virtual bool showSection(const QString& anchor) = 0;
};

}  // namespace kestrom
