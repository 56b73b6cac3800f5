#pragma once
// The one place where the command line chooses the sound backend:
// --audio=NAME names it; options of a backend (--virtual-out=... and the
// like) choose that backend when --audio does not say otherwise; a plain
// start takes the registry's first.
#include "platform/audio/TAudioBackendRegistry.h"

#include <memory>
#include <string>
#include <vector>

class TAudioBackendChoice {
public:
    // Takes one argument when it is an audio option; false leaves it to the
    // caller.
    bool Take(const std::string& arg);
    // Empty when the choice can be made; else what is wrong, for stderr.
    std::string Error() const;
    // The backend's name; empty when none is built in.
    std::string Name() const;
    // Makes the chosen backend; nullptr when none is built in.
    std::unique_ptr<TAudioBackend> Make() const;
    // The --help lines: --audio with the built-in names, every option.
    static std::string HelpText();

private:
    bool Resolve(TAudioBackendEntry& entry) const;

    std::string Named;                 // from --audio=
    std::string ByOption;              // the backend the first option belongs to
    std::vector<std::string> Options;  // of every backend, in order
    std::vector<std::string> Problems; // options that were refused
};

// Command line -> backend maker, for whoever assembles the program; also
// returns the arguments that are no audio options.
struct TAudioChoiceResult {
    TAudioBackendChoice Choice;
    std::vector<std::string> Rest;
};
TAudioChoiceResult ChooseAudioBackend(const std::vector<std::string>& args);
