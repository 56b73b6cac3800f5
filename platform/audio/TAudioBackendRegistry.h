#pragma once
// Every audio backend built into the program, by name. A backend adds itself
// from its own library (see AudioBackendRegistration.h), so that the core
// knows no audio system and a build leaves out what it cannot link.
#include "platform/audio/TAudioDevice.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TAudioBackendEntry {
    using TMake = std::function<std::unique_ptr<TAudioBackend>(const std::vector<std::string>&)>;

    std::string Name;        // what --audio=NAME takes
    std::string Description; // one line for --help
    // Without --audio and without options of any backend, the one with the
    // highest preference plays: the machine's real sound before the files.
    int Preference = 0;
    // Arguments that start with this belong to the backend (may be empty).
    std::string OptionPrefix;
    // The lines --help shows for those options.
    std::string OptionHelp;
    // Checks one of its options; an empty text when it is sound.
    std::function<std::string(const std::string&)> CheckOption;
    // Makes the backend from its options, in command-line order; nullptr
    // when it cannot play on this machine.
    TMake Make;
    // Work the backend has done in a fresh start of the program, so that
    // what it leaves mapped stays out of the program (none when empty): a
    // start whose only argument is HelperOption runs RunHelper, which says
    // its result on standard output, and ends with its exit code.
    std::string HelperOption;
    std::function<int()> RunHelper;
};

class TAudioBackendRegistry {
public:
    // Adds a backend; a second one of the same name is refused.
    static bool Register(TAudioBackendEntry entry);
    // Highest preference first.
    static std::vector<TAudioBackendEntry> Entries();
    // nullptr-free copy of the entry, or false when no backend has the name.
    static bool Find(const std::string& name, TAudioBackendEntry& entry);
    // The backend a plain start uses: the most preferred one that can
    // play here; nullptr when none can.
    static std::unique_ptr<TAudioBackend> MakeDefault();

    // For main(), before anything else: runs the helper that this start
    // was made for and gives its exit code, or -1 for an ordinary start.
    // From then on HelperProgram() names this program.
    static int RunHelperIfAsked(int argc, char** argv);
    // The program a backend starts for its helper; empty where main() did
    // not offer it (tests, tools), and the work is done in the process.
    static std::string HelperProgram();
};
