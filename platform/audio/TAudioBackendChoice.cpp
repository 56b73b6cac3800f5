#include "platform/audio/TAudioBackendChoice.h"

namespace {

const std::string AudioPrefix = "--audio=";

bool StartsWith(const std::string& s, const std::string& prefix) {
    // An empty prefix matches nothing; otherwise a backend without options would claim every
    // argument.
    return !prefix.empty() && s.rfind(prefix, 0) == 0;
}

} // namespace

bool TAudioBackendChoice::Take(const std::string& arg) {
    if (StartsWith(arg, AudioPrefix)) {
        // A later --audio= replaces an earlier one, and an empty name counts as not given, because
        // Resolve tests Named for emptiness.
        Named = arg.substr(AudioPrefix.size());
        return true;
    }
    for (const auto& e : TAudioBackendRegistry::Entries()) {
        if (!StartsWith(arg, e.OptionPrefix))
            continue;
        const std::string problem = e.CheckOption ? e.CheckOption(arg) : std::string();
        // A refused option is still taken and stored, so it does not reach the caller as an
        // unknown argument; Error reports the first problem.
        if (!problem.empty())
            Problems.push_back(problem);
        if (ByOption.empty())
            ByOption = e.Name;
        Options.push_back(arg);
        return true;
    }
    return false;
}

bool TAudioBackendChoice::Resolve(TAudioBackendEntry& entry) const {
    const std::string name = !Named.empty() ? Named : ByOption;
    // A name that is not found fails here instead of falling back to the first entry.
    if (!name.empty())
        return TAudioBackendRegistry::Find(name, entry);
    const auto entries = TAudioBackendRegistry::Entries();
    if (entries.empty())
        return false;
    entry = entries.front();
    return true;
}

std::string TAudioBackendChoice::Error() const {
    if (!Problems.empty())
        return Problems.front();
    TAudioBackendEntry entry;
    if (!Resolve(entry))
        return Named.empty() && ByOption.empty()
                   ? std::string()
                   : "no audio backend \"" + Named + "\" in this build";
    for (const auto& option : Options)
        if (!StartsWith(option, entry.OptionPrefix))
            return option + " is no option of the " + entry.Name + " audio backend";
    return {};
}

std::string TAudioBackendChoice::Name() const {
    TAudioBackendEntry entry;
    return Resolve(entry) ? entry.Name : std::string();
}

std::unique_ptr<TAudioBackend> TAudioBackendChoice::Make() const {
    TAudioBackendEntry entry;
    if (!Error().empty() || !Resolve(entry))
        return nullptr;
    if (!Named.empty() || !ByOption.empty())
        return entry.Make(Options);
    return TAudioBackendRegistry::MakeDefault();
}

std::string TAudioBackendChoice::HelpText() {
    std::string names, options;
    for (const auto& e : TAudioBackendRegistry::Entries()) {
        names += "                  " + e.Name + ": " + e.Description + "\n";
        options += e.OptionHelp;
    }
    return "  --audio=NAME  the sound system to use; the first that can play is\n"
           "                the default:\n" +
           names + options;
}

TAudioChoiceResult ChooseAudioBackend(const std::vector<std::string>& args) {
    TAudioChoiceResult result;
    for (const auto& a : args)
        if (!result.Choice.Take(a))
            result.Rest.push_back(a);
    return result;
}
